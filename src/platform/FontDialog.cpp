// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Cp949.h"
#include "platform/SystemInfo.h"
#include "platform/TemplateDialog.h"

namespace {

struct NamedColor {
    std::uint32_t colorRef;
    const char* name;
};

// The basic colours of the platform's colour list, as 0x00BBGGRR.
constexpr NamedColor kBasicColors[16] = {
    {0x000000, "검정"}, {0x000080, "밤색"}, {0x008000, "녹색"}, {0x008080, "올리브"},
    {0x800000, "남색"}, {0x800080, "자주"}, {0x808000, "청록"}, {0x808080, "회색"},
    {0xC0C0C0, "은색"}, {0x0000FF, "빨강"}, {0x00FF00, "라임"}, {0x00FFFF, "노랑"},
    {0xFF0000, "파랑"}, {0xFF00FF, "분홍"}, {0xFFFF00, "옥색"}, {0xFFFFFF, "흰색"},
};

QColor ToQColor(std::uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

QIcon Swatch(std::uint32_t ref) {
    QPixmap pm(24, 12);
    pm.fill(ToQColor(ref));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

enum Style { Regular, Italic, Bold, BoldItalic };

const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

}  // namespace

int PointsToFontHeight(int points, int dpi) {
    return -MulDiv(points, dpi, 72);
}

int FontHeightToPoints(int lfHeight, int dpi) {
    if (lfHeight == 0) return 0;
    // The character height as shown (a cell height counts its ascent share), so that
    // any stored height, INT_MIN included, gives a size the dialog offers.
    LogFont probe;
    probe.lfHeight = lfHeight;
    const int pixels = ToQFont(probe).pixelSize();
    return MulDiv(pixels, 72, dpi);
}

const std::array<std::uint32_t, 16>& CFontDialog::BasicColors() {
    static const std::array<std::uint32_t, 16> colors = [] {
        std::array<std::uint32_t, 16> c{};
        for (int i = 0; i < 16; ++i) c[i] = kBasicColors[i].colorRef;
        return c;
    }();
    return colors;
}

CFontDialog::CFontDialog(const LogFont& font, std::uint32_t color, QWidget* parent)
    : QDialog(parent), start_(font) {
    setWindowTitle(QStringLiteral("글꼴"));

    face_ = new QComboBox(this);
    MakeSuggestionBox(face_);
    face_->addItems(QFontDatabase::families());
    face_->setCurrentText(FromCp949(font.FaceBytes()));

    style_ = new QComboBox(this);
    style_->addItems({QStringLiteral("보통"), QStringLiteral("기울임꼴"), QStringLiteral("굵게"),
                      QStringLiteral("굵은 기울임꼴")});
    const bool bold = font.lfWeight >= 600;
    style_->setCurrentIndex((bold ? Bold : Regular) + (font.lfItalic ? 1 : 0));

    size_ = new QComboBox(this);
    MakeSuggestionBox(size_);
    for (int s : kSizes) size_->addItem(QString::number(s));
    const int points = FontHeightToPoints(font.lfHeight, ScreenLogicalDpiY());
    size_->setCurrentText(QString::number(points > 0 ? points : 12));

    underline_ = new QCheckBox(QStringLiteral("밑줄(&U)"), this);
    underline_->setChecked(font.lfUnderline != 0);
    strikeOut_ = new QCheckBox(QStringLiteral("취소선(&K)"), this);
    strikeOut_->setChecked(font.lfStrikeOut != 0);

    color_ = new QComboBox(this);
    int colorIndex = -1;
    for (int i = 0; i < 16; ++i) {
        color_->addItem(Swatch(kBasicColors[i].colorRef), QString::fromUtf8(kBasicColors[i].name),
                        static_cast<uint>(kBasicColors[i].colorRef));
        if (kBasicColors[i].colorRef == (color & 0xFFFFFF)) colorIndex = i;
    }
    if (colorIndex < 0) {
        // A colour of its own (from the settings file) stays offered as it is.
        color_->addItem(Swatch(color & 0xFFFFFF), QStringLiteral("사용자 지정"),
                        static_cast<uint>(color & 0xFFFFFF));
        colorIndex = 16;
    }
    color_->setCurrentIndex(colorIndex);

    sample_ = new QLabel(QStringLiteral("AaBbYyZz 가나다라"), this);
    sample_->setTextFormat(Qt::PlainText);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumSize(220, 60);
    sample_->setAutoFillBackground(true);

    // A label shows its & as the underlined key of its buddy, which Alt+key reaches.
    auto label = [](const char* text, QWidget* buddy, QWidget* parent) {
        auto* l = new QLabel(QString::fromUtf8(text), parent);
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(label("글꼴(&F):", face_, this), 0, 0);
    grid->addWidget(label("글꼴 스타일(&Y):", style_, this), 0, 1);
    grid->addWidget(label("크기(&S):", size_, this), 0, 2);
    grid->addWidget(face_, 1, 0);
    grid->addWidget(style_, 1, 1);
    grid->addWidget(size_, 1, 2);

    auto* effects = new QGroupBox(QStringLiteral("효과"), this);
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(strikeOut_);
    effectsLayout->addWidget(underline_);
    effectsLayout->addWidget(label("색(&C):", color_, effects));
    effectsLayout->addWidget(color_);

    auto* sampleBox = new QGroupBox(QStringLiteral("보기"), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(sample_);

    auto* lower = new QHBoxLayout;
    lower->addWidget(effects);
    lower->addWidget(sampleBox, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(lower);
    layout->addWidget(buttons);

    for (QComboBox* box : {face_, style_, size_, color_})
        connect(box, &QComboBox::currentTextChanged, this, &CFontDialog::UpdateSample);
    for (QCheckBox* box : {underline_, strikeOut_})
        connect(box, &QCheckBox::toggled, this, &CFontDialog::UpdateSample);
    UpdateSample();
}

LogFont CFontDialog::ChosenFont() const {
    LogFont f = start_;
    // Cut to what the stored face holds, never in the middle of a character.
    f.SetFaceBytes(ToCp949(face_->currentText().trimmed()));
    bool ok = false;
    int points = size_->currentText().trimmed().toInt(&ok);
    if (!ok || points <= 0) points = FontHeightToPoints(start_.lfHeight, ScreenLogicalDpiY());
    if (points <= 0) points = 12;
    f.lfHeight = PointsToFontHeight(std::min(points, 1638), ScreenLogicalDpiY());
    f.lfWidth = 0;
    const int style = style_->currentIndex();
    f.lfWeight = style == Bold || style == BoldItalic ? 700 : 400;
    f.lfItalic = style == Italic || style == BoldItalic ? 1 : 0;
    f.lfUnderline = underline_->isChecked() ? 1 : 0;
    f.lfStrikeOut = strikeOut_->isChecked() ? 1 : 0;
    return f;
}

std::uint32_t CFontDialog::ChosenColor() const {
    return color_->currentData().toUInt();
}

void CFontDialog::UpdateSample() {
    sample_->setFont(ToQFont(ChosenFont()));
    QPalette pal = sample_->palette();
    pal.setColor(QPalette::WindowText, ToQColor(ChosenColor()));
    sample_->setPalette(pal);
}
