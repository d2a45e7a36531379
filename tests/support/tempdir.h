// Test fixtures: a fresh temporary folder per test, and small whole-file helpers.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace nsvc::test {

/// A unique empty folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder, written with '/'.
    const std::string& Path() const { return m_path; }
    /// Path() + "/" + name.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

/// A gtest fixture that gives each test its own TempDir, made in SetUp, removed in TearDown.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override { m_dir = std::make_unique<TempDir>(); }
    void TearDown() override { m_dir.reset(); }
    const std::string& Dir() const { return m_dir->Path(); }
    std::string File(const std::string& name) const { return m_dir->File(name); }

  private:
    std::unique_ptr<TempDir> m_dir;
};

/// The whole content of a file, or "" when it cannot be read (\p ok tells which).
std::string ReadFileBytes(const std::string& path, bool* ok = nullptr);
/// Writes \p bytes as the whole file. \returns false when the file cannot be written.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
/// true when a file or folder exists at \p path.
bool Exists(const std::string& path);
/// The folder holding the running test program (and the library and helper programs).
std::string ProgramFolder();

} // namespace nsvc::test
