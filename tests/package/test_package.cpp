// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a distribution would take it. cpack makes it from this build tree
// (the ctest fixture package_build); these tests unpack it with dpkg-deb, look at what it
// holds, validate its desktop entry and metadata as installed, and run the unpacked
// program on a desktop of its own (which also takes the metadata's screenshot). An install
// into a prefix with spaces is started through a linked folder, started again by the
// autostart entry it writes, and then removed by its manifest.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "DesktopSession.h"
#include "ProgramWindows.h"
#include "common/RunTool.h"
#include "res/CommandIds.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

// The build passes the id, the version and the folder in as string macros, so the expected names
// below follow the build configuration.
const QString kAppId = QStringLiteral(DUDUZOZ_APP_ID);
const QString kVersion = QStringLiteral(DUDUZOZ_VERSION);
const QString kPackageFolder = QStringLiteral(DUDUZOZ_PACKAGE_TEST_DIR);
// The tests expect an icon file at each of these sizes and compare the whole file list, so a size
// added to or dropped from the package has to change here too.
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The exit code is not looked at; callers judge the unpacked text alone.
QByteArray Gunzip(const QString& path) {
    return RunTool("gzip", {"-dc", path}).output;
}

QString Architecture() {
    return QString::fromUtf8(RunTool("dpkg", {"--print-architecture"}).output.trimmed());
}

// One arg() call replaces both %2 markers, so size 32 gives "32x32". An empty root leaves a path
// that starts with a slash.
QString IconPath(const QString& root, int size, const QString& name) {
    return QString("%1/usr/share/icons/hicolor/%2x%2/apps/%3.png").arg(root).arg(size).arg(name);
}

// Every path below root that is not a folder (links included), relative to root, sorted.
QStringList FilesBelow(const QString& root) {
    QStringList files;
    // System also lists links whose target is missing, and Hidden lists dot files, so nothing
    // stray escapes the comparison. Links to folders are not followed.
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // isDir() looks through a link, so a link to a folder has to be told apart from a real
        // folder or it would be left out.
        if (info.isDir() && !info.isSymLink()) continue;
        files << QDir(root).relativeFilePath(info.filePath());
    }
    // The iterator promises no order, and callers compare the result with a sorted list.
    files.sort();
    return files;
}

// "Key: value" lines of a control file or a desktop entry ("Key=value").
QMap<QString, QString> Fields(const QByteArray& text, QChar separator) {
    QMap<QString, QString> fields;
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        const int at = line.indexOf(separator);
        // Only the first separator splits, so a value may contain more of them. Lines that start
        // with a space continue the field above and are skipped, as is a group header such as
        // "[Desktop Entry]", which has no separator. A repeated key keeps its last value.
        if (at > 0 && !line.startsWith(' ')) fields[line.left(at)] = line.mid(at + 1).trimmed();
    }
    return fields;
}

// Names of the files opened in one folder since the watch began.
class OpenedFiles {
public:
    // Non-blocking, so that Opened() can read until the queue is empty instead of hanging there.
    // Close-on-exec keeps the descriptor out of the programs the tests start.
    explicit OpenedFiles(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Only opens after this call are reported, so the object has to exist before the program
        // under test starts. Files in subfolders are not covered.
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenedFiles() {
        if (fd_ >= 0) close(fd_);
    }
    // The destructor closes the descriptor; a copy would close it a second time.
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // Reads whatever events are waiting, then answers from the collected names. A file seen in an
    // earlier call therefore still counts, which lets WaitUntil call this repeatedly.
    bool Opened(const QString& name) {
        // The bytes are read back as inotify_event structures, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event about the watched folder itself has no name and a len of 0.
                if (event->len) names_.insert(QFile::decodeName(event->name));
                // Events vary in size: len counts the name with its zero padding, so this step
                // lands exactly on the next header.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names_.contains(name);
    }

private:
    int fd_;
    QSet<QString> names_;
};

// The size x size image of a window's _NET_WM_ICON, or a null image.
QImage WindowIcon(xcb_connection_t* connection, uint32_t window, int size) {
    const char name[] = "_NET_WM_ICON";
    // xcb hands out replies allocated with malloc, so the caller has to release them with free.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    if (!atom) return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1u << 20),
            nullptr),
        &std::free);
    // A property the window does not have comes back with format 0 and ends here as a null image.
    if (!property || property->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
    // The length is in bytes; dividing by 4 gives the number of 32-bit values.
    const std::size_t count = xcb_get_property_value_length(property.get()) / 4;
    // Width, height, then width x height ARGB values; one such image after another.
    for (std::size_t i = 0; i + 2 <= count;) {
        // Kept as size_t so that the product of two 32-bit values read from the property does not
        // wrap at 32 bits.
        const std::size_t width = data[i], height = data[i + 1];
        // An image that claims more pixels than the property holds ends the search before anything
        // is read past the data.
        if (i + 2 + width * height > count) break;
        if (width == static_cast<std::size_t>(size) && height == static_cast<std::size_t>(size)) {
            // ARGB32 stores each pixel as one 32-bit ARGB value in host order, just as the
            // property does, so whole rows can be copied without conversion.
            QImage image(size, size, QImage::Format_ARGB32);
            for (int y = 0; y < size; ++y)
                std::memcpy(image.scanLine(y), data + i + 2 + y * size, size * 4);
            return image;
        }
        // Skips the header and the pixels. A 16 x 16 image at 0 puts the next header at 2 + 256 =
        // 258, and that image's pixels at 260.
        i += 2 + width * height;
    }
    return {};
}

// A calm desktop colour instead of the X server's weave, for the screenshot.
void PaintDesktop(xcb_connection_t* connection) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t colour = 0x3c5a78;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXEL, &colour);
    // Changing the background does not repaint what is already shown. A width and height of 0
    // clear as far as the window's edges.
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    // xcb only queues requests; without the flush they could stay in the buffer.
    xcb_flush(connection);
}

// A program this process adopted (see PR_SET_CHILD_SUBREAPER); killed if it still runs
// when the handle goes.
struct LaunchedProgram {
    // A pid of 0 means that no program was found yet. The destructor tests for it because kill()
    // with pid 0 would signal this process's whole group.
    pid_t pid = 0;
    // Stays -1 until waitpid has reaped the process; WaitForExit and the destructor both rely on
    // that.
    int status = -1;

    // The exit code, or -1 when it did not end normally in time.
    int WaitForExit(DesktopSession& session, int ms) {
        // waitpid works only on children, so the process must have been adopted before this is
        // called. WNOHANG returns 0 while it runs, which keeps the wait within its time limit.
        session.WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
        if (status == -1 || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    ~LaunchedProgram() {
        // Once the process is reaped its pid may belong to another one, so it is signalled only
        // while status is still -1.
        if (pid > 0 && status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

// Ticks "시작 프로그램에 등록하기" in the settings dialog and closes it with OK.
void RegisterAtStartup(DesktopSession& session, const Program& program) {
    // A failed ASSERT leaves only this function, so the caller has to check for fatal failures
    // itself.
    ASSERT_TRUE(session.SendCommand(ID_SETTINGS));
    WindowInfo dialog;
    ASSERT_TRUE(session.WaitUntil([&] {
        dialog = e2e::TitledWindow(session, program, "환경 설정");
        return dialog.id != 0;
    }));
    // Without the focus, the Return sent below could go to another window.
    ASSERT_TRUE(e2e::WaitForFocus(session, dialog.id));
    // The check box sits at (12, 216) of the 252 x 233 dialog units of its template.
    const QRect box = dialog.geometry;
    // Scales dialog units to pixels by the window's real size; the added 5 units move the point
    // from the corner into the box. In a dialog 504 pixels wide this is 17 * 504 / 252 = 34 pixels
    // from the left. Multiplying first keeps the integer division from rounding to 0.
    const int x = box.x() + (12 + 5) * box.width() / 252;
    const int y = box.y() + (216 + 5) * box.height() / 233;
    ASSERT_TRUE(session.Click(x, y));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return e2e::TitledWindow(session, program, "환경 설정").id == 0; }));
}

// Unpacks the package into a new temporary folder for each test, so no test sees what another one
// left behind. The folder goes with the fixture, and paths made by Path() are good only until
// then.
class Package : public ::testing::Test {
protected:
    void SetUp() override {
        deb = QString("%1/duduzoz_%2_%3.deb").arg(kPackageFolder, kVersion, Architecture());
        ASSERT_TRUE(QFileInfo::exists(deb))
            << deb.toStdString() << " is missing; ctest makes it in the test package_build ("
            << "cpack --config " DUDUZOZ_BUILD_DIR "/CPackConfig.cmake -B " DUDUZOZ_PACKAGE_TEST_DIR
               ")";
        ASSERT_TRUE(folder.isValid());
        root = folder.path() + "/root";
        // -x only extracts the files: it runs no maintainer scripts, needs no root rights and
        // leaves the system's package database alone.
        const ToolRun unpack = RunTool("dpkg-deb", {"-x", deb, root});
        ASSERT_EQ(unpack.exitCode, 0) << Describe(unpack);
    }
    QString Path(const QString& relative) const { return root + "/" + relative; }

    QString deb;
    QTemporaryDir folder;
    QString root;
};

TEST_F(Package, HoldsTheProgramItsSoundsItsLinkAndWhatDesktopsAndDistributionsRead) {
    QStringList expected{
        "usr/bin/duduzoz",
        "usr/lib/duduzoz/duduzoz",
        "usr/lib/duduzoz/modules/duduzoz-sound.so",
        "usr/lib/duduzoz/whiz.wav",
        "usr/lib/duduzoz/zoop.wav",
        "usr/lib/duduzoz/bigring.wav",
        "usr/share/applications/" + kAppId + ".desktop",
        "usr/share/metainfo/" + kAppId + ".metainfo.xml",
        "usr/share/man/man1/duduzoz.1.gz",
        "usr/share/doc/duduzoz/copyright",
        "usr/share/doc/duduzoz/changelog.gz",
    };
    for (int size : kIconSizes) expected << IconPath({}, size, "duduzoz").mid(1);
    expected.sort();
    EXPECT_EQ(FilesBelow(root), expected);

    // The link is relative, so it holds wherever the tree is unpacked.
    const QFileInfo link(Path("usr/bin/duduzoz"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString()),
              "../lib/duduzoz/duduzoz");
    // The version it says is the package's, without a display.
    const ToolRun version = RunTool(link.filePath(), {"--version"});
    EXPECT_EQ(version.exitCode, 0) << Describe(version);
    EXPECT_EQ(version.output, "duduzoz " + kVersion.toUtf8() + "\n");
    EXPECT_TRUE(QFileInfo(Path("usr/lib/duduzoz/duduzoz")).isExecutable());

    for (const char* wave : {"whiz.wav", "zoop.wav", "bigring.wav"}) {
        QFile file(Path(QString("usr/lib/duduzoz/") + wave));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << wave;
        const QByteArray header = file.read(12);
        EXPECT_TRUE(header.startsWith("RIFF") && header.mid(8) == "WAVE") << wave;
    }
    for (int size : kIconSizes) {
        const QImage icon(IconPath(root, size, "duduzoz"));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
    }

    const QByteArray manual = Gunzip(Path("usr/share/man/man1/duduzoz.1.gz"));
    EXPECT_TRUE(manual.contains(".TH DUDUZOZ 1")) << manual.left(200).constData();
    EXPECT_TRUE(manual.contains("duduzoz " + kVersion.toUtf8()));
    for (const char* section :
         {"OPTIONS", "FILES", "COMMAND SOCKET", "KEYBOARD SHORTCUTS", "ENVIRONMENT", "EXIT STATUS"})
        EXPECT_TRUE(manual.contains(QByteArray(".SH ") + section)) << section;
    EXPECT_TRUE(manual.contains("Receive=0"));

    QFile copyright(Path("usr/share/doc/duduzoz/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QByteArray licence = copyright.readAll();
    EXPECT_TRUE(licence.contains("License: GPL-3+"));
    EXPECT_TRUE(licence.contains("/usr/share/common-licenses/GPL-3"));
    EXPECT_TRUE(Gunzip(Path("usr/share/doc/duduzoz/changelog.gz"))
                    .startsWith("duduzoz (" + kVersion.toUtf8() + ") "));

    const ToolRun control = RunTool("dpkg-deb", {"-f", deb});
    ASSERT_EQ(control.exitCode, 0) << Describe(control);
    const QMap<QString, QString> fields = Fields(control.output, ':');
    EXPECT_EQ(fields["Package"], "duduzoz");
    EXPECT_EQ(fields["Version"], kVersion);
    EXPECT_EQ(fields["Architecture"], Architecture());
    // Only dpkg-shlibdeps knows these, with their versions.
    for (const char* library : {"libc6 (>=", "libqt6widgets6 (>=", "libqt6multimedia6 (>=",
                                "libavahi-client3 (>=", "libxcb1"})
        EXPECT_TRUE(fields["Depends"].contains(library))
            << library << " in " << fields["Depends"].toStdString();
    QSet<QString> recommended;
    for (const QString& group : fields["Recommends"].split(',')) recommended << group.trimmed();
    for (const char* group : {"fonts-nanum", "qt6-translations-l10n", "avahi-daemon", "libnss-mdns",
                              "pulseaudio | pipewire-pulse", "fcitx5-frontend-qt6 | ibus"})
        EXPECT_TRUE(recommended.contains(group)) << group;
}

TEST_F(Package, InstalledDesktopEntryAndMetadataValidateAndAgreeWithThePackage) {
    const QString desktopFile = Path("usr/share/applications/" + kAppId + ".desktop");
    const QString metainfoFile = Path("usr/share/metainfo/" + kAppId + ".metainfo.xml");
    const ToolRun desktop = RunTool("desktop-file-validate", {desktopFile});
    EXPECT_EQ(desktop.exitCode, 0) << Describe(desktop);
    EXPECT_TRUE(desktop.output.trimmed().isEmpty()) << Describe(desktop);
    const ToolRun metainfo = RunTool("appstreamcli", {"validate", "--no-net", metainfoFile});
    EXPECT_EQ(metainfo.exitCode, 0) << Describe(metainfo);
    // The whole tree: the metadata with its desktop entry and icons.
    const ToolRun tree = RunTool("appstreamcli", {"validate-tree", "--no-net", root});
    EXPECT_EQ(tree.exitCode, 0) << Describe(tree);

    QFile entryFile(desktopFile);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QMap<QString, QString> entry = Fields(entryFile.readAll(), '=');
    for (int size : kIconSizes)
        EXPECT_TRUE(QFileInfo::exists(IconPath(root, size, entry["Icon"])))
            << "Icon=" << entry["Icon"].toStdString() << " at " << size;
    EXPECT_TRUE(QFileInfo::exists(Path("usr/bin/" + entry["Exec"].section(' ', 0, 0))));
    const QStringList keywords = entry["Keywords"].split(';', Qt::SkipEmptyParts);
    for (const char* word : {"쪽지", "메모", "포스트잇", "sticky", "notes", "memo"})
        EXPECT_TRUE(keywords.contains(QString::fromUtf8(word))) << word;
    EXPECT_FALSE(entry["GenericName"].isEmpty());
    EXPECT_FALSE(entry["GenericName[ko]"].isEmpty());
    // The class the program's windows carry: desktops find the entry of a window by it.
    EXPECT_EQ(entry["StartupWMClass"], "duduzoz");

    QFile xmlFile(metainfoFile);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&xmlFile);
    QString id, launchable, firstRelease;
    QSet<QString> summaryLanguages, descriptionLanguages;
    QSize screenshotSize;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString lang = xml.attributes().value("xml:lang").toString();
        if (xml.name() == u"id") {
            id = xml.readElementText();
        } else if (xml.name() == u"launchable") {
            launchable = xml.readElementText();
        } else if (xml.name() == u"summary") {
            summaryLanguages << lang;
        } else if (xml.name() == u"p") {
            descriptionLanguages << lang;
        } else if (xml.name() == u"release" && firstRelease.isEmpty()) {
            firstRelease = xml.attributes().value("version").toString();
        } else if (xml.name() == u"image") {
            screenshotSize = QSize(xml.attributes().value("width").toInt(),
                                   xml.attributes().value("height").toInt());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, kAppId);
    EXPECT_EQ(launchable, QFileInfo(desktopFile).fileName());
    EXPECT_EQ(firstRelease, kVersion);
    EXPECT_EQ(summaryLanguages, (QSet<QString>{"", "ko"}));
    EXPECT_EQ(descriptionLanguages, (QSet<QString>{"", "ko"}));
    EXPECT_EQ(
        screenshotSize,
        QImage(qEnvironmentVariable("DUDUZOZ_SOURCE_DIR") + "/packaging/screenshot.png").size());
}

TEST_F(Package, TheUnpackedProgramFindsItsWaveFilesShowsNotesAndWearsItsIcon) {
    OpenedFiles opened(Path("usr/lib/duduzoz/modules"));
    ASSERT_TRUE(opened.Watching());
    // 16:9, as software centres show screenshots.
    DesktopSession session;
    constexpr int kWidth = 1152, kHeight = 648;
    ASSERT_TRUE(session.Start({.trayHost = true, .width = kWidth, .height = kHeight}));
    session.SetProgram(Path("usr/bin/duduzoz"));
    PaintDesktop(session.Connection());
    Program& program = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return e2e::NoteWindows(session, program).size() == 1; }))
        << e2e::DescribeWindows(session.Windows());
    // A new note plays zoop.wav from the program's own folder: the player beside it is
    // loaded for a wave file that is there (and plays it wherever there is a device).
    EXPECT_TRUE(session.WaitUntil([&] { return opened.Opened("duduzoz-sound.so"); }));

    // Notes with text, and the tray menu open: the screenshot of the metadata.
    // Few distinct Korean syllables: each takes one of the X server's spare keycodes.
    const QStringList texts{
        "회의 3시\n자료 준비",
        "장보기\n우유, 사과",
        "Solmaru Notes\n쪽지",
    };
    QSet<uint32_t> filled;
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            ASSERT_TRUE(session.SendCommand(ID_NEW_NOTE));
            ASSERT_TRUE(session.WaitUntil(
                [&] { return e2e::NoteWindows(session, program).size() == std::size_t(i + 1); }));
        }
        WindowInfo note;
        for (const WindowInfo& w : e2e::NoteWindows(session, program))
            if (!filled.contains(w.id)) note = w;
        filled << note.id;
        ASSERT_TRUE(session.Click(note.geometry.center().x(), note.geometry.center().y()));
        ASSERT_TRUE(e2e::WaitForFocus(session, note.id));
        const QStringList lines = texts[i].split('\n');
        for (int line = 0; line < lines.size(); ++line) {
            if (line > 0) {
                ASSERT_TRUE(session.KeyPress("Return"));
            }
            ASSERT_TRUE(session.TypeText(lines[line]));
        }
    }
    // Left of the notes' column, so the menu covers none of them.
    ASSERT_TRUE(session.MoveMouse(kWidth - 240 - 180, kHeight - 48));
    ASSERT_TRUE(session.SendCommand(ID_SHOW_TRAY_MENU));
    ASSERT_TRUE(session.WaitUntil([&] { return e2e::PopupMenus(session, program).size() == 1; }));
    const QImage screenshot = session.Screenshot();
    EXPECT_TRUE(screenshot.save(kPackageFolder + "/screenshot.png"));
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.WaitUntil([&] { return e2e::PopupMenus(session, program).empty(); }));

    // The program's dialogs wear the application icon the package installs.
    ASSERT_TRUE(session.SendCommand(ID_HELP));
    WindowInfo dialog;
    ASSERT_TRUE(session.WaitUntil([&] {
        dialog = e2e::TitledWindow(session, program, "알람설정된 쪽지들");
        return dialog.id != 0;
    }));
    const QImage installed =
        QImage(IconPath(root, 32, "duduzoz")).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(WindowIcon(session.Connection(), dialog.id, 32), installed);

    ASSERT_TRUE(session.SendCommand(ID_EXIT));
    EXPECT_EQ(program.WaitForExit(20000), 0);
}

TEST(Install, IntoAPrefixWithSpacesRunsThroughALinkedFolderStartsAtLoginAndItsManifestRemovesIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString prefix = folder.path() + "/my programs/usr local";
    const ToolRun install = RunTool("cmake", {"--install", DUDUZOZ_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << Describe(install);

    QFile manifestFile(QString(DUDUZOZ_BUILD_DIR) + "/install_manifest.txt");
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QStringList manifest =
        QString::fromUtf8(manifestFile.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(manifest.contains(prefix + "/bin/duduzoz"));
    for (const QString& file : manifest)
        EXPECT_TRUE(file.startsWith(prefix + "/")) << file.toStdString();

    // The program folder reached through a link whose name has a space too. Started from
    // there, the program finds its wave files, and the autostart entry its settings dialog
    // writes starts it again.
    const QString programFolder = prefix + "/lib/duduzoz";
    const QString linked = folder.path() + "/linked folder";
    ASSERT_TRUE(QFile::link(programFolder, linked));
    {
        OpenedFiles opened(programFolder + "/modules");
        ASSERT_TRUE(opened.Watching());
        DesktopSession session;
        ASSERT_TRUE(session.Start());
        session.SetProgram(linked + "/duduzoz");
        Program& program = session.StartProgram();
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program.Stderr().constData();
        ASSERT_TRUE(
            session.WaitUntil([&] { return e2e::NoteWindows(session, program).size() == 1; }));
        EXPECT_TRUE(session.WaitUntil([&] { return opened.Opened("duduzoz-sound.so"); }));

        ASSERT_NO_FATAL_FAILURE(RegisterAtStartup(session, program));
        const QString entry = session.ConfigHome() + "/autostart/솔마루 쪽지.desktop";
        ASSERT_TRUE(session.WaitUntil([&] { return QFileInfo::exists(entry); }));
        ASSERT_TRUE(session.SendCommand(ID_EXIT));
        ASSERT_EQ(program.WaitForExit(20000), 0) << program.Stderr().constData();

        // GLib's launcher, as GNOME's session starts autostart entries. The program it
        // starts is orphaned at once; this process adopts it, so it can reap it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        const ToolRun launch = RunTool("gio", {"launch", entry}, session.Env());
        ASSERT_EQ(launch.exitCode, 0) << Describe(launch);
        LaunchedProgram launched;
        ASSERT_TRUE(session.WaitUntil(
            [&] {
                for (const WindowInfo& w : session.Windows())
                    if (w.wmInstance == "duduzoz" && w.pid) launched.pid = w.pid;
                return launched.pid != 0;
            },
            20000))
            << "the autostart entry started nothing";
        EXPECT_EQ(QFileInfo(QString("/proc/%1/exe").arg(launched.pid)).symLinkTarget(),
                  programFolder + "/duduzoz");
        ASSERT_TRUE(session.WaitForCommandSocket(20000));
        ASSERT_TRUE(session.SendCommand(ID_EXIT));
        EXPECT_EQ(launched.WaitForExit(session, 20000), 0);
    }
    ASSERT_TRUE(QFile::remove(linked));

    for (const QString& file : manifest) EXPECT_TRUE(QFile::remove(file)) << file.toStdString();
    EXPECT_EQ(FilesBelow(prefix), QStringList());
}

}  // namespace
