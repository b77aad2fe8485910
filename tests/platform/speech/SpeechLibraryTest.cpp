/*
 * Checks when the speech module enters the process and which paths it may come from. The first
 * test goes from voice objects that load nothing, through one spoken text, to a loaded module. The
 * second offers paths that must be refused with a fitting reason, then a copy that must load. Both
 * depend on the process's list of loaded libraries, so the checks that it holds no speech library
 * have to come before the first successful load.
 */
#include "speech/SpeechLibrary.h"

#include "speech/EspeakEngine.h"
#include "speech/SpeechEngines.h"
#include "speech/SpeechRecognizer.h"
#include "speech/SpeechSink.h"
#include "speech/SpeechSynthesizer.h"
#include "support/AloneInProcess.h"
#include "support/LoadedLibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

QString joined(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

// The file the loader took Qt's core library from: a real library without
// the module's entry point.
QString qtCoreFile()
{
    // dladdr tells which file an address was loaded from, and qVersion belongs to Qt's core
    // library. A failed lookup gives an empty string, which the caller asserts against.
    Dl_info info {};
    if (!::dladdr(reinterpret_cast<void *>(&qVersion), &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

// What a case sees loaded is what its process loaded: each runs alone.
TEST(SpeechLibraryTest, TheSpeechLibrariesLoadAtTheFirstVoiceUseAndNotBefore)
{
    if (!runsAloneInProcess())
        return;
    EXPECT_EQ(joined(loadedLibrariesNamed(speechLibraryNames())), QString());

    // Making the voice's objects loads nothing; speaking does.
    auto synth = std::make_unique<SpeechSynthesizer>();
    SpeechRecognizer recognizer;
    std::vector<RecordingSink::Utterance> heard;
    // The synthesizer gets its sink from here. Each finished utterance is copied into heard, so
    // the samples can be examined whatever becomes of the sink.
    synth->setSinkFactory([&heard] {
        auto sink = std::make_unique<RecordingSink>();
        sink->onEnded = [&heard](const RecordingSink::Utterance &u) { heard.push_back(u); };
        return sink;
    });
    EXPECT_FALSE(SpeechLibrary::isLoaded());
    EXPECT_EQ(joined(loadedLibrariesNamed(speechLibraryNames())), QString());

    QStringList finished;
    QObject::connect(synth.get(), &SpeechSynthesizer::finished,
        [&finished](const QString &t) { finished << t; });
    synth->say(QStringLiteral("hello there"));
    // qWaitFor keeps the event loop running while it waits, for up to ten seconds, so the signal
    // can arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_GT(heard.front().samples.size(), 1000u);

    EXPECT_TRUE(SpeechLibrary::isLoaded());
    const QStringList loaded = loadedLibrariesNamed(speechLibraryNames());
    // Comparing whole lists shows both that the module was loaded from the built path and that no
    // second copy of it came in.
    EXPECT_EQ(loadedLibrariesNamed({ QStringLiteral("libtovra_speech") }),
        QStringList { SpeechLibrary::builtPath() });
    EXPECT_FALSE(loadedLibrariesNamed({ QStringLiteral("libespeak-ng") }).isEmpty())
        << joined(loaded).toStdString();
}

TEST(SpeechLibraryTest, AModuleFromAPathOthersControlIsRefusedWithTheReason)
{
    if (!runsAloneInProcess())
        return;
    QTemporaryDir dir; // only its owner may change it
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("libtovra_speech.so"));
    ASSERT_TRUE(QFile::copy(SpeechLibrary::builtPath(), copy));
    const QString notElf = dir.filePath(QStringLiteral("text.so"));
    {
        // The inner scope closes the file, so its text is written out before the loader reads it.
        QFile f(notElf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // For a file shorter than an ELF header the loader has another message, and the "invalid
        // ELF header" expected below would not appear.
        f.write("not a library, just text that is long enough to have an ELF header's size\n");
    }
    const QString openDir = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(openDir));
    const QString inOpenDir = openDir + QStringLiteral("/libtovra_speech.so");
    ASSERT_TRUE(QFile::copy(SpeechLibrary::builtPath(), inOpenDir));
    // Qt's permission flags use one hex digit each for owner, user, group and others, so 0x7777
    // lets everyone write to the folder. Whoever can do that can replace the file in it, whatever
    // the file's own permissions are.
    ASSERT_TRUE(QFile::setPermissions(openDir, QFile::Permissions(0x7777)));
    const QString groupWritable = dir.filePath(QStringLiteral("group.so"));
    ASSERT_TRUE(QFile::copy(SpeechLibrary::builtPath(), groupWritable));
    ASSERT_TRUE(QFile::setPermissions(
        groupWritable, QFile::permissions(groupWritable) | QFile::WriteGroup | QFile::WriteUser));
    // The folder in this path doesn't exist either. Since the loader's own message is expected,
    // the checks made before loading must let a missing file through.
    const QString missing = dir.filePath(QStringLiteral("gone/libtovra_speech.so"));
    const QString withoutEntry = qtCoreFile();
    ASSERT_FALSE(withoutEntry.isEmpty());

    struct Case
    {
        const char *what;
        QString path;
        QString reasonHas;
    };
    const Case cases[] = {
        // A bare name would be looked for along the loader's search path, a
        // relative one from wherever the process was started.
        { "bare name", QStringLiteral("libtovra_speech.so"), QStringLiteral("not absolute") },
        { "relative", QStringLiteral("src/libtovra_speech.so"), QStringLiteral("not absolute") },
        { "folder open to all", inOpenDir, QStringLiteral("may be changed by others") },
        { "file open to its group", groupWritable, QStringLiteral("may be changed by others") },
        // The loader's own words.
        { "missing", missing, QStringLiteral("No such file or directory") },
        { "not a library", notElf, QStringLiteral("invalid ELF header") },
        { "no entry point", withoutEntry,
            QStringLiteral("undefined symbol: ") + QLatin1String(SpeechEngines::ENTRY) },
    };
    for (const Case &c : cases) {
        QString reason;
        // Each refusal has to return null and also fill in the reason, which is matched by a part
        // of its wording only.
        EXPECT_EQ(SpeechLibrary::load(c.path, &reason), nullptr) << c.what;
        EXPECT_TRUE(reason.contains(c.reasonHas)) << c.what << ": " << reason.toStdString();
    }
    // Refused before the loader opened them.
    EXPECT_EQ(joined(loadedLibrariesNamed(speechLibraryNames())), QString());
    EXPECT_FALSE(SpeechLibrary::isLoaded());

    // The same file from a folder only its owner controls loads.
    QString reason;
    SpeechEngines *engines = SpeechLibrary::load(copy, &reason);
    ASSERT_NE(engines, nullptr) << reason.toStdString();
    // A resampler from 48000 to 16000 shows that calls through the loaded module work; an input
    // rate of 0 is answered with null.
    EXPECT_NE(engines->resampler(48000, 16000), nullptr);
    EXPECT_EQ(engines->resampler(0, 16000), nullptr);
}
