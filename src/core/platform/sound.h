#pragma once
// Short sounds shipped with the application (the kitchen monitor's chime).
// The till's players use Qt Multimedia, in a module loaded at the first sound
// (shared/platform/multimedia_sound.h): main() installs it with
// installSound(). A process that installs none (tests, tools) gets silent
// players and needs no audio device; a test that listens installs a
// RecordingSound with ScopedSound.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vpos::platform {

// One player, owned by the screen that plays (released when it closes).
class AudioPlayer {
public:
    using ErrorHandler = std::function<void(const QString& error)>;

    virtual ~AudioPlayer() = default;
    // Plays a sound asset (":/assets/sounds/ping.wav") from its start. A
    // sound that cannot be played is reported to the error handler, at once
    // or once the player finds out; nothing is thrown.
    virtual void play(const QString& asset) = 0;
    virtual void stop() = 0;
    // Replaces the handler; the player never calls it after its own end.
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }

protected:
    void reportError(const QString& error) const
    {
        if (m_onError)
            m_onError(error);
    }

private:
    ErrorHandler m_onError;
};

class Sound {
public:
    virtual ~Sound() = default;
    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

// A process without an audio library: every play reports that there is no
// audio output.
class SilentSound final : public Sound {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;
};

// Tests: records every play and stop of every player; `failWith` makes each
// play report that error instead.
class RecordingSound final : public Sound {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;

    struct Log {
        std::vector<QString> played;  // assets, in order
        int stops = 0;
        int playersCreated = 0;
        int playersAlive = 0;
        QString failWith;
    };
    // Shared with the players, which may outlive this object.
    std::shared_ptr<Log> log = std::make_shared<Log>();

    int plays() const { return int(log->played.size()); }
};

// The process's sound: the installed one, else a SilentSound.
Sound& sound();
void installSound(std::shared_ptr<Sound> sound);

// Installs `sound` and puts back what was there before on destruction.
template <class S>
class ScopedSound {
public:
    explicit ScopedSound(std::shared_ptr<S> sound = std::make_shared<S>());
    ~ScopedSound();
    ScopedSound(const ScopedSound&) = delete;
    ScopedSound& operator=(const ScopedSound&) = delete;
    S& operator*() const { return *m_mine; }
    S* operator->() const { return m_mine.get(); }

private:
    std::shared_ptr<S> m_mine;
    std::shared_ptr<Sound> m_previous;
};

namespace detail {
std::shared_ptr<Sound> exchangeSound(std::shared_ptr<Sound> sound);
}

template <class S>
ScopedSound<S>::ScopedSound(std::shared_ptr<S> sound) : m_mine(std::move(sound)), m_previous(detail::exchangeSound(m_mine))
{
}

template <class S>
ScopedSound<S>::~ScopedSound()
{
    detail::exchangeSound(std::move(m_previous));
}

}  // namespace vpos::platform
