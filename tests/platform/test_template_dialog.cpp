// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <set>
#include <utility>

#include "platform/LogFont.h"
#include "platform/ModalLoop.h"
#include "platform/TemplateDialog.h"
#include "res/DialogTemplates.h"

namespace {

const char* ExpectedClass(const ControlTemplate& c) {
    switch (c.kind) {
        case ControlKind::Static:
        case ControlKind::StaticPicture:
            return "QLabel";
        case ControlKind::Edit:
            return (c.style & CS_MULTI_LINE) ? "QPlainTextEdit" : "QLineEdit";
        case ControlKind::ComboBox:
            return "QComboBox";
        case ControlKind::ListBox:
            return "QListWidget";
        case ControlKind::Button:
            if (c.style & CS_GROUP_BOX) return "QGroupBox";
            if (c.style & CS_AUTO_RADIO) return "QRadioButton";
            if (c.style & CS_AUTO_CHECK) return "QCheckBox";
            return "QPushButton";
    }
    return "";
}

TEST(TemplateDialog, EveryTemplateBuildsEveryControl) {
    ASSERT_EQ(AllDialogTemplates().size(), 11u);
    for (const DialogTemplate& tpl : AllDialogTemplates()) {
        SCOPED_TRACE(tpl.id);
        CDialog dialog(tpl.id);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(tpl.title));
        const auto children = dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(children.size(), static_cast<qsizetype>(tpl.controls.size()));
        for (const ControlTemplate& c : tpl.controls) {
            if (c.id == IDC_STATIC) continue;
            SCOPED_TRACE(c.id);
            QWidget* w = dialog.GetDlgItem(c.id);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->objectName(), QStringLiteral("ctl%1").arg(c.id));
            EXPECT_TRUE(w->inherits(ExpectedClass(c))) << w->metaObject()->className();
            EXPECT_EQ(w->isVisibleTo(&dialog), !(c.style & CS_HIDDEN));
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                EXPECT_EQ(combo->isEditable(), !(c.style & CS_DROP_DOWN_LIST));
            }
            if (auto* list = qobject_cast<QListWidget*>(w)) {
                EXPECT_EQ(list->selectionMode() == QAbstractItemView::ExtendedSelection,
                          (c.style & CS_EXTENDED_SELECT) != 0);
            }
            if (c.style & CS_DEFAULT_PUSH) {
                EXPECT_TRUE(qobject_cast<QPushButton*>(w)->isDefault());
            }
            if (c.kind == ControlKind::Static) {
                EXPECT_EQ(dialog.GetDlgItemText(c.id), QString::fromUtf8(c.text));
            }
        }
    }
    EXPECT_EQ(CDialog(100).GetDlgItem(IDC_STATIC), nullptr);
}

TEST(TemplateDialog, DialogUnitsFollowTheDialogFont) {
    CDialog about(100);
    EXPECT_EQ(about.DialogFont().family(), SubstituteFontFamily(QStringLiteral("굴림")));
    EXPECT_EQ(about.DialogFont().pointSize(), 9);
    const QFontMetrics fm(about.DialogFont());
    const double avg = std::round(fm.horizontalAdvance(QStringLiteral(
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                                  52.0);
    const double height = fm.height();
    ASSERT_GT(avg, 3);
    EXPECT_EQ(about.size(), QSize(std::lround(239 * avg / 4), std::lround(58 * height / 8)));
    EXPECT_EQ(about.GetDlgItem(1)->geometry(),
              QRect(std::lround(187 * avg / 4), std::lround(11 * height / 8),
                    std::lround(44 * avg / 4), std::lround(22 * height / 8)));
    // A combo box keeps its ordinary height; the template's is the dropped list's.
    CDialog alarm(120);
    QWidget* hour = alarm.GetDlgItem(1065);
    EXPECT_EQ(hour->height(), hour->sizeHint().height());
    EXPECT_LT(hour->height(), std::lround(114 * height / 8));
}

TEST(TemplateDialog, RadioRunsFormIndependentGroups) {
    const std::vector<std::vector<int>> settingsGroups{{1032, 1033}, {1042, 1043}, {1051, 1052}};
    EXPECT_EQ(RadioGroups(*FindDialogTemplate(129)), settingsGroups);
    EXPECT_EQ(RadioGroups(*FindDialogTemplate(158)), (std::vector<std::vector<int>>{{1013, 1015}}));

    CDialog settings(129);
    for (int id : {1033, 1042, 1051}) settings.Item<QRadioButton>(id)->setChecked(true);
    settings.Item<QRadioButton>(1032)->setChecked(true);
    settings.Item<QRadioButton>(1043)->setChecked(true);
    const struct {
        int id;
        bool checked;
    } expected[] = {{1032, true}, {1033, false}, {1042, false},
                    {1043, true}, {1051, true},  {1052, false}};
    for (const auto& e : expected)
        EXPECT_EQ(settings.Item<QRadioButton>(e.id)->isChecked(), e.checked) << e.id;
}

// Records what reaches the dialog's hooks.
class ProbeDialog : public CDialog {
public:
    using CDialog::CDialog;
    std::vector<int> clicked;
    int inits = 0;

protected:
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    void OnControlClicked(int id) override { clicked.push_back(id); }
};

TEST(TemplateDialog, KeysAndCloseEndTheDialogAsThePlatformDoes) {
    const struct {
        unsigned dialog;
        int focus;    // control that has the focus, 0: where the dialog put it
        Qt::Key key;  // Qt::Key_unknown: the window's close button
        int result;
    } cases[] = {
        {100, 0, Qt::Key_Escape, 2},     // no button 2: Escape is still cancel
        {120, 0, Qt::Key_Return, 1},     // the default push button
        {120, 1066, Qt::Key_Return, 1},  // from a combo box that takes typing
        {502, 1072, Qt::Key_Escape, 2},  // from an edit
        {147, 0, Qt::Key_Enter, 1},      // no default button: Enter is OK
        {502, 0, Qt::Key_unknown, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        ProbeDialog dialog(c.dialog);
        QTimer::singleShot(0, &dialog, [&] {
            if (c.key == Qt::Key_unknown) {
                dialog.close();
                return;
            }
            if (c.focus) dialog.GetDlgItem(c.focus)->setFocus();
            QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(target, c.key);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.inits, 1);
    }
}

TEST(TemplateDialog, ButtonsEndOrReachTheDialog) {
    QWidget parent;
    parent.show();
    ProbeDialog dialog(502, &parent);
    bool parentBlocked = false;
    QTimer::singleShot(0, &dialog, [&] {
        parentBlocked = IsInputBlocked(&parent);
        QTest::mouseClick(dialog.GetDlgItem(1116), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(parentBlocked);
    EXPECT_FALSE(IsInputBlocked(&parent));
    EXPECT_EQ(dialog.clicked, std::vector<int>{1116});

    // A second run initialises nothing again; button 2 cancels.
    QTimer::singleShot(0, &dialog,
                       [&] { QTest::mouseClick(dialog.GetDlgItem(2), Qt::LeftButton); });
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(dialog.inits, 1);
}

TEST(TemplateDialog, OwnerDrawButtonsArePaintedByTheirHook) {
    CDialog settings(129);
    QWidget* swatch = settings.GetDlgItem(1035);
    QRect painted;
    settings.SetOwnerDraw(1035, [&](QPainter& p, const QRect& r, bool, bool) {
        painted = r;
        p.fillRect(r, Qt::red);
    });
    const QImage image = swatch->grab().toImage();
    EXPECT_EQ(painted, swatch->rect());
    EXPECT_EQ(image.pixelColor(image.rect().center()), QColor(Qt::red));
}

TEST(TemplateDialog, SortedComboBoxesPlaceItemsAsTheyAreAdded) {
    CDialog settings(129);
    auto* sorted = settings.Item<QComboBox>(1046);
    for (const char* name : {"zoop.wav", "Bigring.wav", "alarm.wav", "whiz.wav"})
        sorted->addItem(QString::fromUtf8(name));
    QStringList items;
    for (int i = 0; i < sorted->count(); ++i) items << sorted->itemText(i);
    EXPECT_EQ(items, (QStringList{"alarm.wav", "Bigring.wav", "whiz.wav", "zoop.wav"}));

    auto* plain = settings.Item<QComboBox>(1092);
    plain->addItems({"b", "a"});
    EXPECT_EQ(plain->itemText(0), "b");
}

TEST(TemplateDialog, EditableComboBoxesKeepWhatIsTypedBesideTheirList) {
    // Their lists only suggest: "2" stays 2 beside "20", "b" stays b beside "bigring.wav".
    int boxes = 0;
    for (const DialogTemplate& tpl : AllDialogTemplates()) {
        CDialog dialog(tpl.id);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        for (auto* combo : dialog.findChildren<QComboBox*>()) {
            if (!combo->isEditable()) continue;
            SCOPED_TRACE(combo->objectName().toStdString());
            ++boxes;
            combo->setFocus();
            combo->addItems({"20", "bigring.wav"});
            for (const char* typed : {"2", "b"}) {
                combo->lineEdit()->clear();
                QTest::keyClicks(combo->lineEdit(), typed);
                EXPECT_EQ(combo->currentText().toStdString(), typed);
                const int id = combo->objectName().mid(3).toInt();
                EXPECT_EQ(dialog.GetDlgItemText(id).toStdString(), typed);
            }
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            EXPECT_EQ(combo->count(), 2);  // nothing added
        }
    }
    EXPECT_EQ(boxes, 4);  // the alarm minute and the three sounds of the settings
}

}  // namespace

// What Tab reaches in a dialog, in order: the controls that take the focus by Tab.
std::vector<int> TabOrder(const CDialog& dialog, const DialogTemplate& tpl) {
    std::vector<int> ids;
    const QWidget* start = &dialog;
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&dialog)) continue;
        for (const ControlTemplate& c : tpl.controls)
            if (c.id != IDC_STATIC && dialog.GetDlgItem(c.id) == w) ids.push_back(c.id);
    }
    return ids;
}

TEST(TemplateDialog, TabFollowsTheTemplatesOrderAndEveryControlItReachesHasAName) {
    // Controls that show neither a text nor a label beside them: their dialogs name them.
    const std::set<std::pair<unsigned, int>> namedByTheirDialogs{
        {147, 1078}, {147, 1087}, {500, 2301}, {500, 1028}, {500, 1029}, {500, 1030}};
    for (const DialogTemplate& tpl : AllDialogTemplates()) {
        SCOPED_TRACE(tpl.id);
        CDialog dialog(tpl.id);
        std::vector<int> inTemplateOrder;
        for (const ControlTemplate& c : tpl.controls) {
            QWidget* w = c.id == IDC_STATIC ? nullptr : dialog.GetDlgItem(c.id);
            if (!w || !(w->focusPolicy() & Qt::TabFocus) || (c.style & CS_HIDDEN)) continue;
            inTemplateOrder.push_back(c.id);
            const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
            EXPECT_EQ(name.isEmpty(), namedByTheirDialogs.contains({tpl.id, c.id})) << c.id;
        }
        EXPECT_EQ(TabOrder(dialog, tpl), inTemplateOrder);
    }
}

TEST(TemplateDialog, AControlWithoutTextIsNamedByTheLabelBesideIt) {
    const struct {
        unsigned dialog;
        int id;
        const char* name;
    } cases[] = {
        {120, 1068, "년"},  // the label after the box
        {120, 1065, "시"},
        {129, 1046, "쪽지 생성"},  // the colon and the spaces around it left out
        {129, 1040, "알람 소리"},
        {129, 1039, "알람 설정 기간"},  // none beside it: the group box around it
        {158, 1020, "알람연장"},        // the radio button before it
        {501, 1092, "받을 사람"},
        {502, 1072, "받는 사람 주소"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CDialog dialog(c.dialog);
        QWidget* w = dialog.GetDlgItem(c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
                  QString::fromUtf8(c.name));
    }
    // A label of text also points to its control, as combo boxes are read by it.
    CDialog settings(129);
    bool found = false;
    for (QLabel* label : settings.findChildren<QLabel*>())
        if (label->text().contains(QString::fromUtf8("쪽지 생성"))) {
            EXPECT_EQ(label->buddy(), settings.GetDlgItem(1046));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(TemplateDialog, AReplacedControlKeepsItsPlaceInTheTabOrder) {
    const DialogTemplate& tpl = *FindDialogTemplate(147);
    CDialog dialog(147);
    const std::vector<int> before = TabOrder(dialog, tpl);
    dialog.ReplaceDlgItem(1078, new QListWidget);
    dialog.ReplaceDlgItem(1087, new QPlainTextEdit);
    EXPECT_EQ(TabOrder(dialog, tpl), before);
}
