// The generated figure and music, carried read-only inside the program file. The build passes
// their paths as FIGURE_FILE and MUSIC_FILE.

#define CARRY(name, file)        \
    .balign 16;                  \
    .global name##Start;         \
    .type name##Start, @object;  \
name##Start:                     \
    .incbin file;                \
name##End:                       \
    .size name##Start, name##End - name##Start; \
    .balign 8;                   \
    .global name##Size;          \
    .type name##Size, @object;   \
name##Size:                      \
    .quad name##End - name##Start; \
    .size name##Size, 8

    .section .rodata
CARRY(warrensFigure, FIGURE_FILE)
CARRY(warrensMusic, MUSIC_FILE)

    .section .note.GNU-stack, "", @progbits
