// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Synthesises the program's three wave files: 16-bit mono PCM, 22050 Hz. Header-only
// and free of Qt so that the build-time generator needs nothing but the standard library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace waves {

inline constexpr int kSampleRate = 22050;
inline constexpr double kPi = 3.14159265358979323846;

// Scales to a peak of 80 % full scale and rounds to 16-bit samples.
inline std::vector<int16_t> Normalise(const std::vector<double>& signal) {
    double peak = 0.0;
    for (double v : signal) peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0.0 ? 0.8 * 32767.0 / peak : 0.0;
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(signal[i] * gain));
    return out;
}

// Linear fade in over `attack` seconds and out over `release` seconds, so no file
// starts or ends with a click.
inline double Edge(double t, double length, double attack, double release) {
    double g = 1.0;
    if (t < attack) g = t / attack;
    if (length - t < release) g = std::min(g, std::max(0.0, (length - t) / release));
    return g;
}

// Note creation: a short rising sweep.
inline std::vector<int16_t> Zoop() {
    const double length = 0.25;
    const int n = static_cast<int>(length * kSampleRate);
    std::vector<double> s(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double x = t / length;
        const double freq = 320.0 * std::pow(1700.0 / 320.0, x);  // exponential rise
        phase += 2.0 * kPi * freq / kSampleRate;
        const double tone = std::sin(phase) + 0.3 * std::sin(2.0 * phase);
        s[i] = tone * Edge(t, length, 0.01, 0.06);
    }
    return Normalise(s);
}

// Discard: a falling swoosh of filtered noise over a falling tone.
inline std::vector<int16_t> Whiz() {
    const double length = 0.3;
    const int n = static_cast<int>(length * kSampleRate);
    std::vector<double> s(n);
    uint32_t seed = 0x2468ACE1u;  // fixed: the same file every build
    double phase = 0.0, low = 0.0, band = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double x = t / length;
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        // State-variable filter whose centre falls with the tone.
        const double freq = 2600.0 * std::pow(250.0 / 2600.0, x);
        const double f = 2.0 * std::sin(kPi * freq / kSampleRate);
        const double high = noise - low - 0.5 * band;
        band += f * high;
        low += f * band;
        phase += 2.0 * kPi * freq * 0.5 / kSampleRate;
        const double swell = std::sin(kPi * std::min(1.0, x * 1.2));  // up, then away
        s[i] = (band + 0.35 * std::sin(phase)) * swell * Edge(t, length, 0.005, 0.05);
    }
    return Normalise(s);
}

// Alarm: an alarm-clock ring, a hammer striking two small bells by turns.
inline std::vector<int16_t> BigRing() {
    const double length = 1.5;
    const int n = static_cast<int>(length * kSampleRate);
    std::vector<double> s(n, 0.0);
    // Inharmonic partials of a small bell (ratio, relative level, decay time in s).
    struct Partial {
        double ratio, level, decay;
    };
    const Partial partials[] = {{1.0, 1.0, 0.35},
                                {2.32, 0.55, 0.2},
                                {3.87, 0.3, 0.12},
                                {5.12, 0.18, 0.08},
                                {0.5, 0.25, 0.5}};
    const double bells[] = {1318.5, 1396.9};
    const double strikeEvery = 0.09;
    const double lastStrike = 1.1;
    int k = 0;
    for (double start = 0.0; start <= lastStrike + 1e-9; start += strikeEvery, ++k) {
        const double base = bells[k % 2];
        const int first = static_cast<int>(start * kSampleRate);
        for (int i = first; i < n; ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            double v = 0.0;
            for (const Partial& p : partials)
                v += p.level * std::exp(-t / p.decay) * std::sin(2.0 * kPi * base * p.ratio * t);
            s[i] += v;
        }
    }
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        s[i] *= Edge(t, length, 0.002, 0.25);
    }
    return Normalise(s);
}

inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
    // Byte by byte: GCC 12 warns wrongly about a range insert here.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// The whole file: RIFF header, "fmt " chunk for PCM and the "data" chunk, little-endian.
inline std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& samples,
                                       int sampleRate = kSampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    PutU32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, 1);  // PCM
    PutU16(b, 1);  // mono
    PutU32(b, static_cast<uint32_t>(sampleRate));
    PutU32(b, static_cast<uint32_t>(sampleRate) * 2);  // bytes per second
    PutU16(b, 2);                                      // block align
    PutU16(b, 16);                                     // bits per sample
    PutTag(b, "data");
    PutU32(b, dataBytes);
    for (int16_t v : samples) PutU16(b, static_cast<uint16_t>(v));
    return b;
}

inline bool WriteWaveFile(const std::string& path, const std::vector<int16_t>& samples) {
    const std::vector<uint8_t> bytes = EncodeWave(samples);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Writes zoop.wav, whiz.wav and bigring.wav into folder; false if any could not be written.
inline bool WriteAllWaves(const std::string& folder) {
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    bool ok = WriteWaveFile(base + "zoop.wav", Zoop());
    ok = WriteWaveFile(base + "whiz.wav", Whiz()) && ok;
    ok = WriteWaveFile(base + "bigring.wav", BigRing()) && ok;
    return ok;
}

}  // namespace waves
