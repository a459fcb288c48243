// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TemplateDialog.h"

#include <qdrawutil.h>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <cmath>

#include "platform/LogFont.h"
#include "platform/ModalLoop.h"
#include "res/DialogTemplates.h"
#include "res/Pictures.h"

// A button the dialog's owner paints through SetOwnerDraw; without a painter it is a
// plain flat face.
class OwnerDrawButton : public QPushButton {
public:
    OwnerDrawButton(CDialog* dialog, int id) : QPushButton(dialog), dialog_(dialog), id_(id) {
        setAutoDefault(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        auto it = dialog_->ownerDraw_.find(id_);
        if (it != dialog_->ownerDraw_.end() && it->second) {
            it->second(painter, rect(), isDown(), hasFocus());
            return;
        }
        painter.fillRect(rect(), palette().button());
        qDrawShadePanel(&painter, rect(), palette(), isDown(), 1);
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = rect().adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }

private:
    CDialog* dialog_;
    int id_;
};

namespace {

constexpr int kSortKeyRole = Qt::UserRole + 0x4C0;

// Items added to a sorted combo box take their place at once, letters of either case
// together, as the platform's sorted combo boxes do.
void KeepSorted(QComboBox* combo) {
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (!model) return;
    model->setSortRole(kSortKeyRole);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo,
                     [model](const QModelIndex& parent, int first, int last) {
                         if (parent.isValid()) return;
                         for (int row = first; row <= last; ++row) {
                             if (QStandardItem* item = model->item(row))
                                 item->setData(item->text().toCaseFolded(), kSortKeyRole);
                         }
                         model->sort(0);
                     });
}

bool IsButtonKind(const ControlTemplate& c) {
    return c.kind == ControlKind::Button;
}
bool IsAutoRadio(const ControlTemplate& c) {
    return IsButtonKind(c) && (c.style & CS_AUTO_RADIO);
}
bool IsGroupBox(const ControlTemplate& c) {
    return IsButtonKind(c) && (c.style & CS_GROUP_BOX);
}
bool HasName(const char* text) {
    return !LabelName(text).isEmpty();
}
// Controls that show a text of their own, which names them.
bool ShowsOwnText(const ControlTemplate& c) {
    if (c.kind == ControlKind::Static) return true;
    if (c.kind != ControlKind::Button || (c.style & CS_OWNER_DRAW)) return false;
    return HasName(c.text);
}
// Texts that name what stands beside them on their row.
bool NamesNeighbour(const ControlTemplate& c) {
    if (!HasName(c.text)) return false;
    return c.kind == ControlKind::Static ||
           (IsButtonKind(c) && (c.style & (CS_AUTO_RADIO | CS_AUTO_CHECK)));
}

// Beside on a row: at most this many dialog units apart.
constexpr int kLabelGap = 10;
// A combo box's template height is its dropped list's; the box itself is a line high.
constexpr int kRowHeight = 14;

}  // namespace

std::vector<std::vector<int>> RadioGroups(const DialogTemplate& tpl) {
    std::vector<std::vector<int>> groups;
    const ControlTemplate* previous = nullptr;
    for (const ControlTemplate& c : tpl.controls) {
        if (IsAutoRadio(c)) {
            // A radio that starts a group, or follows another kind of control, begins
            // a new set of buttons that exclude each other.
            const bool continues = previous && IsAutoRadio(*previous) && !(c.style & CS_GROUP);
            if (!continues) groups.emplace_back();
            groups.back().push_back(c.id);
        }
        previous = &c;
    }
    return groups;
}

QString LabelName(const char* text) {
    QString name = QString::fromUtf8(text).simplified();
    if (name.endsWith(u':')) name.chop(1);
    return name.trimmed();
}

int LabelOfControl(const DialogTemplate& tpl, std::size_t index) {
    if (index >= tpl.controls.size()) return -1;
    const ControlTemplate& c = tpl.controls[index];
    if (ShowsOwnText(c) || IsGroupBox(c) || c.kind == ControlKind::StaticPicture) return -1;
    const int top = c.y, bottom = c.y + std::min(c.h, kRowHeight);
    int best = -1, bestGap = kLabelGap + 1;
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const ControlTemplate& l = tpl.controls[i];
        if (i == index || !NamesNeighbour(l)) continue;
        const int middle = l.y + l.h / 2;
        if (middle < top || middle > bottom) continue;
        const int gap = l.x >= c.x + c.w ? l.x - (c.x + c.w) : c.x - (l.x + l.w);
        if (gap < -2 || gap >= bestGap) continue;
        best = static_cast<int>(i);
        bestGap = gap;
    }
    if (best >= 0) return best;
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const ControlTemplate& g = tpl.controls[i];
        if (IsGroupBox(g) && HasName(g.text) && g.x <= c.x && g.y <= c.y &&
            c.x + c.w <= g.x + g.w && c.y + std::min(c.h, kRowHeight) <= g.y + g.h)
            return static_cast<int>(i);
    }
    return -1;
}

void MakeSuggestionBox(QComboBox* combo) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Qt gives an editable box an inline completer over its list.
    combo->setCompleter(nullptr);
}

CDialog::CDialog(unsigned templateId, QWidget* parent)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      templateId_(templateId),
      owner_(parent) {
    if (const DialogTemplate* tpl = FindDialogTemplate(templateId)) {
        Build(*tpl);
    } else {
        qWarning("CDialog: no dialog template %u", templateId);
    }
}

CDialog::~CDialog() = default;

void CDialog::Build(const DialogTemplate& tpl) {
    setWindowTitle(QString::fromUtf8(tpl.title));

    font_ = QFont(SubstituteFontFamily(QString::fromUtf8(tpl.fontFace)));
    font_.setPointSize(tpl.pointSize > 0 ? tpl.pointSize : 9);
    font_.setStyleStrategy(QFont::PreferDefault);
    font_.setHintingPreference(QFont::PreferDefaultHinting);
    setFont(font_);

    // Dialog base units as the platform measures them.
    const QFontMetrics metrics(font_);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int avgWidth = (alphabet + 26) / 52;
    unitX_ = avgWidth / 4.0;
    unitY_ = metrics.height() / 8.0;

    const std::vector<std::vector<int>> radioGroups = RadioGroups(tpl);
    std::map<int, QButtonGroup*> groupOf;
    for (const auto& ids : radioGroups) {
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        for (int id : ids) groupOf[id] = group;
    }

    std::vector<QWidget*> groupBoxes;
    std::vector<QWidget*> built;  // by template index
    for (const ControlTemplate& c : tpl.controls) {
        const QString text = QString::fromUtf8(c.text);
        const QRect rect = MapDialogRect(c.x, c.y, c.w, c.h);
        QWidget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::Static: {
                auto* label = new QLabel(this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(true);
                label->setText(text);
                label->setGeometry(rect);
                widget = label;
                break;
            }
            case ControlKind::StaticPicture: {
                auto* label = new QLabel(this);
                const unsigned pictureId = text.toUInt();
                const QIcon icon = LoadAppIcon(pictureId);
                QPixmap pixmap;
                if (!icon.isNull()) {
                    pixmap = icon.pixmap(32, 32);
                } else {
                    const QImage& image = LoadPicture(pictureId);
                    if (!image.isNull()) pixmap = QPixmap::fromImage(image);
                }
                label->setPixmap(pixmap);
                // Picture statics take the picture's size, as on the platform.
                label->setGeometry(
                    QRect(rect.topLeft(),
                          pixmap.isNull() ? rect.size() : pixmap.deviceIndependentSize().toSize()));
                widget = label;
                break;
            }
            case ControlKind::Button: {
                if (c.style & CS_GROUP_BOX) {
                    auto* box = new QGroupBox(text, this);
                    box->setGeometry(rect);
                    groupBoxes.push_back(box);
                    widget = box;
                    break;
                }
                QAbstractButton* button = nullptr;
                if (c.style & CS_AUTO_RADIO) {
                    auto* radio = new QRadioButton(text, this);
                    if (auto it = groupOf.find(c.id); it != groupOf.end())
                        it->second->addButton(radio);
                    button = radio;
                } else if (c.style & CS_AUTO_CHECK) {
                    button = new QCheckBox(text, this);
                } else if (c.style & CS_OWNER_DRAW) {
                    button = new OwnerDrawButton(this, c.id);
                } else {
                    auto* push = new QPushButton(text, this);
                    push->setAutoDefault(true);
                    if (c.style & CS_DEFAULT_PUSH) push->setDefault(true);
                    button = push;
                }
                button->setGeometry(rect);
                const int id = c.id;
                connect(button, &QAbstractButton::clicked, this, [this, id] {
                    if (id != IDC_STATIC) OnCommand(static_cast<UINT>(id));
                });
                widget = button;
                break;
            }
            case ControlKind::Edit: {
                if (c.style & CS_MULTI_LINE) {
                    auto* edit = new QPlainTextEdit(this);
                    edit->setLineWrapMode((c.style & CS_AUTO_HSCROLL)
                                              ? QPlainTextEdit::NoWrap
                                              : QPlainTextEdit::WidgetWidth);
                    edit->setTabChangesFocus(true);
                    if (!(c.style & CS_WANT_RETURN)) edit->installEventFilter(this);
                    widget = edit;
                } else {
                    widget = new QLineEdit(this);
                }
                widget->setGeometry(rect);
                break;
            }
            case ControlKind::ComboBox: {
                auto* combo = new QComboBox(this);
                // A drop-down list only chooses; the others also take typed text.
                if (!(c.style & CS_DROP_DOWN_LIST)) MakeSuggestionBox(combo);
                if (c.style & CS_SORTED) KeepSorted(combo);
                // The template's height is the dropped list's; the control itself has
                // the ordinary height.
                const int height = combo->sizeHint().height();
                combo->setGeometry(rect.x(), rect.y(), rect.width(), height);
                const int itemHeight = std::max(1, QFontMetrics(font_).height() + 2);
                combo->setMaxVisibleItems(std::max(1, (rect.height() - height) / itemHeight));
                widget = combo;
                break;
            }
            case ControlKind::ListBox: {
                auto* list = new QListWidget(this);
                list->setSelectionMode((c.style & CS_EXTENDED_SELECT)
                                           ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
                // Owner-drawn lists are kept in order by their owner.
                if ((c.style & CS_SORTED) && !(c.style & CS_OWNER_DRAW_VARIABLE))
                    list->setSortingEnabled(true);
                list->setGeometry(rect);
                widget = list;
                break;
            }
        }
        built.push_back(widget);
        if (!widget) continue;
        if (c.style & CS_HIDDEN) widget->setHidden(true);
        if (c.id != IDC_STATIC) {
            widget->setObjectName(QStringLiteral("ctl%1").arg(c.id));
            controls_[c.id] = widget;
        }
    }
    for (QWidget* box : groupBoxes) box->lower();

    // Controls without a text of their own are named by the label beside them; a text
    // label also points to its control (the relation combo boxes are read by).
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const int label = LabelOfControl(tpl, i);
        if (label < 0 || !built[i]) continue;
        const QString name = LabelName(tpl.controls[label].text);
        built[i]->setAccessibleName(name);
        // An editable box takes the focus in its line, which is read on its own.
        if (auto* combo = qobject_cast<QComboBox*>(built[i]); combo && combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        if (auto* text = qobject_cast<QLabel*>(built[label])) text->setBuddy(built[i]);
    }

    setFixedSize(MapDialogRect(0, 0, tpl.width, tpl.height).size());
}

QRect CDialog::MapDialogRect(int x, int y, int w, int h) const {
    auto scale = [](int v, double unit) { return static_cast<int>(std::lround(v * unit)); };
    return QRect(scale(x, unitX_), scale(y, unitY_), scale(w, unitX_), scale(h, unitY_));
}

int CDialog::DoModal() {
    return RunModal(this, owner_);
}

void CDialog::EndDialog(int code) {
    if (initialising_) {
        pendingEnd_ = code;
        return;
    }
    done(code);
}

QWidget* CDialog::GetDlgItem(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CDialog::ReplaceDlgItem(int id, QWidget* replacement) {
    QWidget* old = GetDlgItem(id);
    if (!old || !replacement || old == replacement) return;
    replacement->setParent(this);
    replacement->setGeometry(old->geometry());
    replacement->setObjectName(old->objectName());
    replacement->setHidden(old->isHidden());
    replacement->stackUnder(old);
    QWidget::setTabOrder(old, replacement);
    controls_[id] = replacement;
    delete old;
}

QString CDialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return edit->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    if (w) return w->windowTitle();
    return QString();
}

void CDialog::SetDlgItemText(int id, const QString& text) {
    QWidget* w = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        edit->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentText(text);  // a list-only combo box selects the matching item
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        box->setTitle(text);
    }
}

void CDialog::SetOwnerDraw(int id, OwnerDraw draw) {
    ownerDraw_[id] = std::move(draw);
    if (QWidget* w = GetDlgItem(id)) w->update();
}

bool CDialog::HandlesCommand(UINT id) const {
    if (CCmdTarget::HandlesCommand(id)) return true;
    return id == 1 || id == 2 || controls_.count(static_cast<int>(id)) != 0;
}

bool CDialog::OnCommand(UINT id) {
    // The command table first, so a mapped handler may take over 1 and 2.
    if (CCmdTarget::HandlesCommand(id)) return CCmdTarget::OnCommand(id);
    if (id == 1) {
        OnOK();
        return true;
    }
    if (id == 2) {
        OnCancel();
        return true;
    }
    if (controls_.count(static_cast<int>(id))) {
        OnControlClicked(static_cast<int>(id));
        return true;
    }
    return CCmdTarget::OnCommand(id);
}

void CDialog::showEvent(QShowEvent* e) {
    // Also when shown without a modal run (a progress window).
    if (!e->spontaneous()) StayAbove(this, owner_);
    if (!initialised_ && !e->spontaneous()) {
        initialised_ = true;
        initialising_ = true;
        const bool focusFirst = OnInitDialog();
        initialising_ = false;
        if (focusFirst) FocusFirstControl();
        if (pendingEnd_) {
            // Ended while initialising: end once the show has completed.
            const int code = *pendingEnd_;
            pendingEnd_.reset();
            QMetaObject::invokeMethod(
                this, [this, code] { done(code); }, Qt::QueuedConnection);
        }
    }
    QDialog::showEvent(e);
}

void CDialog::FocusFirstControl() {
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isHidden() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool CDialog::PressDefaultButton() {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->window() != this || !button->isDefault() || !button->isVisible()) continue;
        if (button->isEnabled()) button->click();
        return true;
    }
    // No default button: Enter is OK, as on the platform.
    OnCommand(1);
    return true;
}

void CDialog::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        PressDefaultButton();
        return;
    }
    QDialog::keyPressEvent(e);  // Escape: reject()
}

bool CDialog::eventFilter(QObject* watched, QEvent* e) {
    // A multi-line edit without "want return" leaves Enter to the dialog; Ctrl+Enter
    // still breaks the line.
    if (e->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            PressDefaultButton();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CDialog::reject() {
    OnCommand(2);
}
