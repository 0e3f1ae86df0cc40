# Writes the bytes of INPUT to OUTPUT as a C list ("0x42,0x4d,..."), to be included between the
# braces of an array: a file carried where no assembler directive or resource script can.
#   cmake -DINPUT=<file> -DOUTPUT=<file.inc> -P byte_list.cmake
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       bytes "${bytes}")
file(WRITE ${OUTPUT} "${bytes}\n")
