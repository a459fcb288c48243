// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "res/sounds/Waves.h"

namespace {

uint32_t U32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const QByteArray& b, int at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct Wave {
    bool ok = false;
    std::vector<int16_t> samples;
};

// Reads a file as a player would: RIFF/WAVE, a 16-bit mono PCM "fmt " chunk, then "data".
Wave Parse(const QByteArray& b) {
    Wave w;
    if (b.size() < 44 || b.left(4) != "RIFF" || b.mid(8, 4) != "WAVE") return w;
    if (U32(b, 4) != uint32_t(b.size() - 8)) return w;
    if (b.mid(12, 4) != "fmt " || U32(b, 16) != 16) return w;
    if (U16(b, 20) != 1 || U16(b, 22) != 1 || U32(b, 24) != 22050 || U32(b, 28) != 44100 ||
        U16(b, 32) != 2 || U16(b, 34) != 16)
        return w;
    if (b.mid(36, 4) != "data" || U32(b, 40) != uint32_t(b.size() - 44)) return w;
    for (int at = 44; at + 1 < b.size(); at += 2) w.samples.push_back(int16_t(U16(b, at)));
    w.ok = true;
    return w;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Waves, WritesThreeValidFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(waves::WriteAllWaves(dir.path().toStdString()));
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"zoop.wav", 0.2, 0.3}, {"whiz.wav", 0.25, 0.35}, {"bigring.wav", 1.3, 1.7}};
    for (const Case& c : cases) {
        const QByteArray bytes = Read(dir.filePath(QString::fromLatin1(c.name)));
        const Wave w = Parse(bytes);
        ASSERT_TRUE(w.ok) << c.name;
        const double seconds = double(w.samples.size()) / 22050.0;
        EXPECT_GE(seconds, c.minSeconds) << c.name;
        EXPECT_LE(seconds, c.maxSeconds) << c.name;
        int peak = 0;
        for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 16000) << c.name << " is too quiet";
        EXPECT_LT(peak, 32767) << c.name << " clips";
        // Fades at both ends: no click when playback starts or stops.
        EXPECT_LT(std::abs(int(w.samples.front())), 500) << c.name;
        EXPECT_LT(std::abs(int(w.samples.back())), 500) << c.name;
    }
    // The same files every time.
    QTemporaryDir again;
    ASSERT_TRUE(waves::WriteAllWaves(again.path().toStdString() + "/"));
    for (const Case& c : cases)
        EXPECT_EQ(Read(dir.filePath(QString::fromLatin1(c.name))),
                  Read(again.filePath(QString::fromLatin1(c.name))))
            << c.name;
    // The three sounds are different sounds.
    EXPECT_NE(Read(dir.filePath("zoop.wav")).mid(44, 4000),
              Read(dir.filePath("whiz.wav")).mid(44, 4000));
}

TEST(Waves, EncodesHeaderForAnyLength) {
    for (size_t n : {size_t(0), size_t(1), size_t(3)}) {
        const std::vector<int16_t> samples(n, int16_t(-2));
        const std::vector<uint8_t> raw = waves::EncodeWave(samples);
        const Wave w =
            Parse(QByteArray(reinterpret_cast<const char*>(raw.data()), int(raw.size())));
        ASSERT_TRUE(w.ok) << n;
        EXPECT_EQ(w.samples, samples);
    }
}

TEST(Waves, ReportsAFolderThatCannotBeWritten) {
    QTemporaryDir dir;
    EXPECT_FALSE(waves::WriteAllWaves(dir.filePath("missing/folder").toStdString()));
}
