#pragma once
// Printing of a branch's pre-orders when they fall due. The first order
// screen of a branch starts it; it runs for the rest of the application's
// life.
namespace vpos {

class PreOrderAutoPrintController {
public:
    virtual ~PreOrderAutoPrintController() = default;
    // Starts watching the branch's due pre-orders; a call while it runs, or
    // after dispose(), does nothing.
    virtual void start() = 0;
    virtual void dispose() = 0;
};

// Stands in until due pre-orders are printed: it only remembers that it was
// started, so that every caller already goes through the one start.
class IdlePreOrderAutoPrintController final : public PreOrderAutoPrintController {
public:
    void start() override
    {
        if (!m_disposed)
            m_running = true;
    }
    void dispose() override
    {
        m_disposed = true;
        m_running = false;
    }
    bool isRunning() const { return m_running; }

private:
    bool m_running = false;
    bool m_disposed = false;
};

}  // namespace vpos
