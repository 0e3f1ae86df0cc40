// The figure and the music as the program file's own resources.
#include <gtest/gtest.h>

#include "platform/windows/win32.h"
#include "resources/resource.h"

namespace {

// The bytes Windows itself has for a resource.
std::span<const std::byte> windowsResource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (found == nullptr) {
        return {};
    }
    const void* bytes = LockResource(LoadResource(nullptr, found));
    return {static_cast<const std::byte*>(bytes), SizeofResource(nullptr, found)};
}

TEST(Win32Resources, TheFigureAndTheMusicAreResourcesOfTheProgramFile) {
    const std::span<const std::byte> figure = windowsResource(L"IMAGE", L"MARIO");
    const std::span<const std::byte> music = windowsResource(L"MUSIC", MAKEINTRESOURCEW(102));
    ASSERT_GT(figure.size(), 54u);
    ASSERT_GT(music.size(), 44u);
    EXPECT_EQ(findResource(L"IMAGE", L"MARIO").data(), figure.data());
    EXPECT_EQ(findResource(L"IMAGE", L"MARIO").size(), figure.size());
    EXPECT_EQ(findResource(L"MUSIC", L"102").data(), music.data());
    EXPECT_EQ(findResource(L"MUSIC", L"102").size(), music.size());
    // Names are matched as Windows matches them: without regard to case.
    EXPECT_EQ(findResource(L"image", L"Mario").data(), figure.data());
}

TEST(Win32Resources, WhatTheProgramDoesNotCarryIsEmpty) {
    EXPECT_TRUE(findResource(L"IMAGE", L"LUIGI").empty());
    EXPECT_TRUE(findResource(L"MUSIC", L"103").empty());
    EXPECT_TRUE(findResource(L"MUSIC", L"").empty());
    EXPECT_TRUE(findResource(L"", L"MARIO").empty());
}

} // namespace
