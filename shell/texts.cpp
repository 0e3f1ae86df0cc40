// The build compiles a copy of this file with every character beyond ASCII turned into its GBK
// bytes (tools/gbk_source.cpp), so the Chinese row below is stored as the GBK bytes the
// table has always held, while this file stays readable.
#include "shell/texts.h"

#include "platform/services.h"
#include "shell/settings.h"

const std::string TextTable[TEXT_TABLE_SIZE] = {
    // Chinese
    "第", "关", "，看看和上一关有什么不同", "，随机终点，祝你好运！",
    "，A点传送，随机终点，祝你好运！", "，地图非常大，加大难度！", "第1关,欢迎!", "基础8关走迷宫",
    "随机地图", "走迷宫v1.2.2  Kadu制作     WS/上下键切换，H键选中,Esc键退出", "基础八关",
    "随机地图", "敬请期待...", "设置", "语言", "中文", "英文", "随机地图大小", "5×5", "15×15",
    "25×25", "35×35", "45×45", "55×55", "背景音乐", "关闭", "开启",
    // English
    "the ", " level", ",try to find some different", ",the exit is random,good luck!",
    ",transfer at point A,the exit is random,good luck!", ",the map is very big,more difficult!",
    "the 1 level,welcome!", "the 8 easy levels", "random map",
    "maze game v1.2.2 by Kadu  press W/S/UP/DOWN to change ,press H to choose,press Esc to exit ",
    "the 8 easy levels", "random map", "please wait for update...", "settings", "language",
    "Chinese", "English", "random map size", "5 by 5", "15 by 15", "25 by 25", "35 by 35",
    "45 by 45", "55 by 55", "BGM", "off", "on",
    // Entries 54..99 stay empty.
};

const std::string& textOf(int id) {
    return TextTable[languageIndex * TEXTS_PER_LANGUAGE + id];
}

std::wstring toWide(std::string narrow) {
    return widenGbk(narrow);
}
