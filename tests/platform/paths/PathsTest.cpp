#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace paths = platform::paths;

namespace {

// Sets or unsets one variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

TEST(CommonDataFolder, FollowsTheVariablesInOrder)
{
    struct Case {
        const char *pub, *allUsers, *xdg, *home, *expected;
    };
    const Case cases[] = {
        {"/p", "/a", "/x", "/h", "/p"},
        {"/p//", nullptr, nullptr, "/h", "/p"},
        {"", "/a", "/x", "/h", "/a"},                    // empty counts as unset
        {nullptr, "/a", "/x", "/h", "/a"},
        {nullptr, nullptr, "/x/", "/h", "/x"},
        {nullptr, "", "relative", "/h", "/h/.local/share"}, // XDG must be absolute
        {nullptr, nullptr, nullptr, "/h/", "/h/.local/share"},
    };
    for (const Case &c : cases) {
        const ScopedEnv p("PUBLIC", c.pub), a("ALLUSERSPROFILE", c.allUsers), x("XDG_DATA_HOME", c.xdg),
            h("HOME", c.home);
        EXPECT_EQ(paths::CommonDataFolder(), c.expected) << (c.pub ? c.pub : "-") << " " << (c.allUsers ? c.allUsers : "-");
        EXPECT_EQ(paths::ProductFolder(), QString(c.expected) + "/Vestrano/Kinvex");
    }
}

class ProductFolderTest : public testsupport::CommonFolderTest {};

TEST_F(ProductFolderTest, IsMadeUnderTheCommonFolder)
{
    const QString expected = commonFolder() + "/Vestrano/Kinvex";
    EXPECT_EQ(paths::ProductFolder(), expected);
    EXPECT_FALSE(QDir(expected).exists());
    EXPECT_EQ(paths::CreateProductFolder(), expected);
    EXPECT_TRUE(QDir(expected).exists());
    EXPECT_EQ(paths::CreateProductFolder(), expected);   // already there

    // A file where the maker's folder should be.
    QTemporaryDir other;
    QFile blocker(other.filePath("Vestrano"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ScopedEnv p("PUBLIC", QFile::encodeName(other.path()).constData());
    EXPECT_THROW(paths::CreateProductFolder(), paths::EPathError);
}

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        env_.emplace("TMPDIR", QFile::encodeName(tmp_.path()).constData());
        expected_ = tmp_.path() + "/kinvex-" + QString::number(::geteuid());
    }

    QTemporaryDir tmp_;
    std::optional<ScopedEnv> env_;
    QString expected_;
};

TEST_F(TempFolderTest, IsPrivateToTheUser)
{
    EXPECT_EQ(paths::TempFolder(), expected_ + "/");
    EXPECT_EQ(modeOf(expected_), 0700u);
    ASSERT_EQ(::chmod(QFile::encodeName(expected_).constData(), 0755), 0);
    EXPECT_EQ(paths::TempFolder(), expected_ + "/");
    EXPECT_EQ(modeOf(expected_), 0700u);
}

TEST_F(TempFolderTest, RefusesALinkOrAFileInItsPlace)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), expected_));
    EXPECT_THROW(paths::TempFolder(), paths::EPathError);
    ASSERT_TRUE(QFile::remove(expected_));

    QFile file(expected_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(paths::TempFolder(), paths::EPathError);
}

TEST_F(TempFolderTest, CreatesFilesExclusively)
{
    const int fd = paths::CreateTempFile("RITKVX.TMP");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "\x2A\0\0\0", 4), 4);
    ::close(fd);
    const QString file = expected_ + "/RITKVX.TMP";
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_THROW(paths::CreateTempFile("RITKVX.TMP"), paths::EPathError);
    EXPECT_EQ(QFileInfo(file).size(), 4);   // the existing file is left as it was

    // A link planted under the name is refused and its target is not created.
    const QString target = tmp_.filePath("target");
    ASSERT_TRUE(QFile::link(target, expected_ + "/planted"));
    EXPECT_THROW(paths::CreateTempFile("planted"), paths::EPathError);
    EXPECT_FALSE(QFile::exists(target));

    for (const char *bad : {"", ".", "..", "../escape", "a/b", "a\\b"})
        EXPECT_THROW(paths::CreateTempFile(bad), paths::EPathError) << bad;
    EXPECT_FALSE(QFile::exists(tmp_.filePath("escape")));
}

TEST(FromWindowsPath, ConvertsSeparatorsAndResolvesRelativePaths)
{
    struct Case {
        const char *stored, *base, *expected;
    };
    const Case cases[] = {
        {"DB\\Kinvex13.FDB", "/srv/kinvex", "/srv/kinvex/DB/Kinvex13.FDB"},
        {"DB\\Kinvex13.FDB", "", "DB/Kinvex13.FDB"},
        {"Kinvex13.FDB", "/srv/kinvex/", "/srv/kinvex/Kinvex13.FDB"},
        {"a\\b", "/", "/a/b"},
        {"/var/lib/kinvex/K.FDB", "/srv", "/var/lib/kinvex/K.FDB"},
        {"C:\\Dados\\K.FDB", "/srv", "C:/Dados/K.FDB"},
        {"", "/srv", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paths::FromWindowsPath(c.stored, c.base), c.expected) << c.stored << " | " << c.base;
}

} // namespace
