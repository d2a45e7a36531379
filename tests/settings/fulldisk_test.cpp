// A disk that is really full: a small tmpfs of its own, mounted for the test where that is
// allowed. A settings write fails and leaves the old file whole; log lines that the full disk
// cut are never glued to the lines written once it has room again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nativesvc/settings.h>
#include "support/child_process.h"
#include "support/faultycalls.h"
#include "support/logpieces.h"
#include "support/platform_info.h"
#include "support/tempdir.h"

namespace nsvc::test {
namespace {

class FullDiskTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (OnWindows())
            GTEST_SKIP() << "a disk of its own is a tmpfs mount, a POSIX case; the Windows build "
                            "fills the disk in the writer's own call table instead";
        m_disk = File("disk");
        std::filesystem::create_directory(m_disk);
        std::string mount = "mount -t tmpfs -o size=1m nsvc-full " + m_disk + " 2>/dev/null";
        if (std::system(mount.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here (it takes the super-user)";
        m_mounted = true;
    }
    void TearDown() override {
        if (m_mounted) std::system(("umount " + m_disk).c_str());
        TempDirTest::TearDown();
    }
    /// Fills the disk with the file \p name up to the last byte, then frees \p leave bytes.
    std::string Fill(const std::string& name, uintmax_t leave = 0) {
        std::string filler = m_disk + "/" + name;
        {
            std::ofstream out(filler, std::ios::binary);
            std::string block(4096, 'f');
            while (out.write(block.data(), block.size())) {}
        }
        uintmax_t size = std::filesystem::file_size(filler);
        std::filesystem::resize_file(filler, size > leave ? size - leave : 0);
        return filler;
    }
    std::string m_disk;
    bool m_mounted = false;
};

TEST_F(FullDiskTest, ASettingsWriteOnAFullDiskFailsAndKeepsTheOldFile) {
    const std::string path = m_disk + "/full.ini";
    const std::string old = "[S]\r\nkey=old\r\nother=1\r\n";
    ASSERT_TRUE(WriteFileBytes(path, old));
    ASSERT_NE(WriteSetting("S", "lock", "taken once", path.c_str()), 0); // the lock file exists
    const std::string before = ReadFileBytes(path);
    Fill("filler");
    for (const std::string& value : {std::string("new"), std::string(5000, 'v')}) {
        SCOPED_TRACE(value.size());
        EXPECT_EQ(WriteSetting("S", "key", value.c_str(), path.c_str()), 0);
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(TempFilesOf(m_disk, "full.ini"), 0);
    }
    std::filesystem::remove(m_disk + "/filler");
    EXPECT_NE(WriteSetting("S", "key", "new", path.c_str()), 0) << "and works again with room";
    char out[20];
    ReadSetting("S", "key", "", out, sizeof out, path.c_str());
    EXPECT_STREQ(out, "new");
}

TEST_F(FullDiskTest, LogLinesCutByAFullDiskAreNeverGluedToTheNextOnes) {
    ProgramCopy program("log_child");
    const std::string root = m_disk + "/root";
    // Room for the folders, the file and a few lines of 3,000 bytes: the disk fills up within
    // the flood; the child then waits until the filler is gone and its room is back, and writes
    // again.
    std::filesystem::create_directories(root);
    std::string filler = Fill("filler", 20000);
    Child child;
    ASSERT_TRUE(child.Start(program.Path(),
                            {"flood", "20", "3000", "waitgone", filler, "waitroom", m_disk, "8192",
                             "flood", "3", "100"},
                            {"NATIVESVC_LOG_ROOT=" + root, "NATIVESVC_MESSAGE_BOX=stderr"}));
    for (int i = 0; i < 3000 && child.Output().find("waiting") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(child.Output().find("waiting"), std::string::npos) << child.Output();
    std::filesystem::remove(filler);
    ASSERT_EQ(child.Wait(60000), 0) << child.Output() << child.Errors();
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".log") log = ReadFileBytes(entry.path().string());
    ASSERT_FALSE(log.empty());
    std::vector<std::string> pieces = PiecesOf(log);
    int cut = CutLinesIn(pieces);
    EXPECT_GE(cut, 1) << "the disk must have cut a line";
    EXPECT_EQ(log.substr(log.size() - 6), " end\r\n") << "the last line is written whole\n"
                                                      << child.Output();
    std::printf("%zu lines, %d of them cut\n", pieces.size(), cut);
}

} // namespace
} // namespace nsvc::test
