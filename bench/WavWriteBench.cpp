// Writing a 20-minute recording the way the note screen does (the float clip
// held in memory, written as 16-bit mono PCM at 44100 Hz) against libsndfile
// writing the same samples in the same form, clipping on. Both write a fresh
// file in a temporary folder on every run.
//
// Memory: the peak resident size each side adds above what the process held
// before it (the clip itself is allocated beforehand), from VmHWM after
// resetting it through /proc/self/clear_refs.
#include "PairedTiming.h"
#include "audio/WavWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

constexpr size_t kSamples = 52920000; // 20 minutes at 44100 Hz

const QByteArray &clip()
{
    // As the recorder holds it: one byte buffer of floats, with some
    // samples past full scale and a NaN now and then.
    static const QByteArray bytes = [] {
        QByteArray b(qsizetype(kSamples * sizeof(float)), Qt::Uninitialized);
        auto *f = reinterpret_cast<float *>(b.data());
        for (size_t i = 0; i < kSamples; ++i)
            f[i] = float(std::sin(double(i) * 0.0627) * 1.1);
        for (size_t i = 0; i < kSamples; i += 100003)
            f[i] = std::nanf("");
        return b;
    }();
    return bytes;
}

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Resets the peak to the current resident size; false where not offered.
bool resetPeak()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

struct PeakWatch
{
    long baseKb = 0;
    double maxAddedMb = 0;
    bool ok = true;
    void before()
    {
        ok = ok && resetPeak();
        baseKb = statusKb("VmRSS");
    }
    void after() { maxAddedMb = std::max(maxAddedMb, double(statusKb("VmHWM") - baseKb) / 1024.0); }
};

bool writeReference(const QString &path, std::span<const float> samples)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t n = sf_write_float(file, samples.data(), sf_count_t(samples.size()));
    return sf_close(file) == 0 && n == sf_count_t(samples.size());
}

void BM_WavWrite20Minutes(benchmark::State &state)
{
    const QByteArray &bytes = clip();
    const std::span<const float> samples(
        reinterpret_cast<const float *>(bytes.constData()), kSamples);
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.wav");
    const QString reference = dir.filePath("reference.wav");
    PeakWatch oursPeak, refPeak;
    bool okOurs = true, okRef = true;
    PairedTiming::Options options;
    options.beforeOurs = [&] {
        QFile::remove(ours);
        oursPeak.before();
    };
    options.beforeReference = [&] {
        QFile::remove(reference);
        refPeak.before();
    };
    PairedTiming::compare(
        state,
        [&] {
            WavWriter writer;
            okOurs = okOurs && writer.writeFile(ours, samples, 44100, 1);
            oursPeak.after();
        },
        [&] {
            okRef = okRef && writeReference(reference, samples);
            refPeak.after();
        },
        options);
    if (!okOurs || !okRef) {
        state.SkipWithError("a writer failed");
        return;
    }
    state.counters["file_mb"] = double(QFileInfo(ours).size()) / 1048576.0;
    state.counters["size_ratio"]
        = double(QFileInfo(ours).size()) / double(QFileInfo(reference).size());
    if (oursPeak.ok && refPeak.ok) {
        state.counters["ours_peak_mb"] = oursPeak.maxAddedMb;
        state.counters["ref_peak_mb"] = refPeak.maxAddedMb;
    }
    state.counters["clip_mb"] = double(bytes.size()) / 1048576.0;
}

} // namespace

int main(int argc, char **argv)
{
    clip();
    PairedTiming::paired(benchmark::RegisterBenchmark("WavWrite/20min", BM_WavWrite20Minutes))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return PairedTiming::runBenchmarks(argc, argv,
        "ours = WavWriter as the note screen writes a clip; reference = libsndfile, "
        "16-bit mono PCM WAV, clipping on");
}
