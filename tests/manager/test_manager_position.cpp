// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's place on the screen: "ZUVEVEVE.INI" read at opening and written at closing.

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "ManagerFixture.h"
#include "manager/ManagerRules.h"
#include "platform/Profile.h"
#include "platform/Rect.h"
#include "platform/SystemInfo.h"

namespace {

using managertest::ManagerFixture;
using ManagerPosition = ManagerFixture;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST_F(ManagerPosition, WithoutAFileItIsCentredAtTheTemplateSizePlusTheBars) {
    CNoteManagerDlg& d = Open();
    const QSize screen = PrimaryScreenSize();
    EXPECT_EQ(d.pos(), CenteredOrigin(screen, d.size()));
    // The list keeps its template height below the bars (less the gap to y = 41).
    const int below = d.height() - d.MenuBar()->height() - kManagerBarSpace;
    EXPECT_EQ(d.list->height(), below);
    EXPECT_GT(d.height(), d.MapDialogRect(0, 0, 362, 231).height());
    EXPECT_EQ(d.width(), d.MapDialogRect(0, 0, 362, 231).width());
}

TEST_F(ManagerPosition, StoredPlacesAndTheirFallbacks) {
    const QSize screen = PrimaryScreenSize();  // 800 x 800 offscreen
    const QRect centred((screen.width() - 400) / 2, (screen.height() - 330) / 2, 400, 330);
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<QRect> outer;  // nothing: centred at the template size
    };
    const Case cases[] = {
        {"as stored", "[MEMO WIN POS]\nLeft=50\nRight=550\nTop=60\nBottom=460\n",
         QRect(50, 60, 500, 400)},
        {"Left beyond the screen",
         "[memo win pos]\r\nLeft=5000\r\nRight=5400\r\nTop=0\r\nBottom=300\r\n", centred},
        {"off every screen", "[MEMO WIN POS]\nLeft=-9000\nRight=-8500\nTop=10\nBottom=400\n",
         centred},
        {"garbage", "[MEMO WIN POS]\nLeft=abc\nRight=\x01\x02\xff\nTop=--\nBottom\n", std::nullopt},
        {"binary junk", QByteArray(3000, '\xfe'), std::nullopt},
        {"huge file",
         "[MEMO WIN POS]\nLeft=50\nRight=550\nTop=60\nBottom=460\n" + QByteArray(200 * 1024, ';'),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(PositionFile(), c.file);
        CNoteManagerDlg& d = Open();
        if (c.outer) {
            EXPECT_EQ(d.frameGeometry(), *c.outer);
        } else {
            EXPECT_EQ(d.pos(), CenteredOrigin(screen, d.size()));
            EXPECT_GT(d.height(), 330);
        }
    }
}

TEST_F(ManagerPosition, ClosingWritesTheOuterRectangle) {
    WriteFile(PositionFile(), "[Other]\nkept=1\n");
    QRect outer;
    RunManager([&](CNoteManagerDlg& d) {
        d.setGeometry(70, 80, 420, 350);
        outer = d.frameGeometry();  // the frame included
        d.EndDialog(IDCANCEL);
    });
    auto key = [&](const char* k) {
        return GetPrivateProfileString("MEMO WIN POS", k, "?", 20, PositionFile()).toInt();
    };
    EXPECT_EQ(key("Left"), outer.left());
    EXPECT_EQ(key("Right"), outer.left() + outer.width());
    EXPECT_EQ(key("Top"), outer.top());
    EXPECT_EQ(key("Bottom"), outer.top() + outer.height());
    EXPECT_EQ(GetPrivateProfileString("Other", "kept", "", 20, PositionFile()), "1");

    // Read back at the next opening, once the frame is known.
    RunManager([&](CNoteManagerDlg& d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.frameGeometry() == outer; }, 5000))
            << d.frameGeometry().x() << "," << d.frameGeometry().y() << " "
            << d.frameGeometry().width() << "x" << d.frameGeometry().height();
        d.EndDialog(IDCANCEL);
    });

    // A huge damaged file is replaced rather than kept unreadable.
    WriteFile(PositionFile(), QByteArray(300 * 1024, 'x'));
    RunManager([&](CNoteManagerDlg& d) {
        d.setGeometry(10, 20, 300, 200);
        outer = d.frameGeometry();
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(key("Right"), outer.left() + outer.width());
    EXPECT_LT(QFile(PositionFile()).size(), 200);
}

}  // namespace
