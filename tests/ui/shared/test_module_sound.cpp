// The audio module: the till starts without Qt Multimedia and loads it at
// the first player asked for; a module that is not there leaves the till
// silent, says so once in the log and on every play, and never fails.
#include "core/utils/log.h"
#include "shared/platform/multimedia_sound.h"

#include "test_main.h"

#include <QFile>
#include <QtTest>

using namespace vpos;

namespace {
// Whether the process has mapped a library whose file name contains `name`.
bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
}  // namespace

class ModuleSoundTest : public QObject {
    Q_OBJECT
    QStringList m_lines;

private Q_SLOTS:
    void init()
    {
        m_lines.clear();
        setLogSink([this](const QString& line) { m_lines << line; });
    }
    void cleanup() { setLogSink(nullptr); }

    // This test program, like the till, does not link Qt Multimedia: the
    // module brings it when the first player is made.
    void loadsTheModuleAtTheFirstPlayer()
    {
        QVERIFY(!mapped("libQt6Multimedia"));
        ModuleSound sound(QStringLiteral(VASKORINE_SOUND_MODULE));
        QVERIFY(!sound.isLoaded());
        const std::unique_ptr<platform::AudioPlayer> player = sound.createPlayer();
        QVERIFY(player);
        QVERIFY(sound.isLoaded());
        QVERIFY(mapped("libQt6Multimedia"));
        QCOMPARE(m_lines, QStringList{QStringLiteral("[Sound] Audio module loaded")});
        QVERIFY(sound.createPlayer());
        QCOMPARE(m_lines.size(), qsizetype(1));
    }

    void aMissingModuleLeavesTheTillSilent()
    {
        ModuleSound sound(QStringLiteral(VASKORINE_SOUND_MODULE) + QStringLiteral(".missing"));
        QStringList errors;
        for (int i = 0; i < 2; ++i) {
            const std::unique_ptr<platform::AudioPlayer> player = sound.createPlayer();
            QVERIFY(player);
            player->setErrorHandler([&](const QString& error) { errors << error; });
            player->play(QStringLiteral(":/assets/sounds/ping.wav"));
        }
        QVERIFY(!sound.isLoaded());
        QCOMPARE(errors, (QStringList{QStringLiteral("no audio output in this build"), QStringLiteral("no audio output in this build")}));
        QCOMPARE(m_lines.size(), qsizetype(1));
        QVERIFY2(m_lines[0].startsWith(QStringLiteral("[Sound] ❌ Audio module not loaded: ")), qPrintable(m_lines[0]));
    }
};

VPOS_TEST_MAIN(ModuleSoundTest)
#include "test_module_sound.moc"
