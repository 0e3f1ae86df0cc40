// Tests of what the game keeps in its settings file run in a fresh folder of their own, the
// working directory while the test runs, removed after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class InFreshFolder : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path directory;
    std::filesystem::path previous;
};

// The settings file of the working directory, whole: written, and read ("" when there is none).
void writeSettingsFile(const std::string& contents);
std::string readSettingsFile();
