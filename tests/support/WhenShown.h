#pragma once
#include "operations/frmDebug.h"

#include <QTimer>

#include <functional>

// Runs a modal command while a poller acts on the window it opens: once
// ready() holds, act() is called once (it presses the window's button).
// Gives up after a while, so that a fault cannot hang the test.
class WhenShown {
public:
    WhenShown(std::function<bool()> ready, std::function<void()> act)
        : m_ready(std::move(ready)), m_act(std::move(act)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start();
    }
    bool acted() const { return m_acted; }

private:
    void poll() {
        if (++m_polls > 500 || m_ready()) {
            m_acted = m_polls <= 500;
            m_timer.stop();
            m_act();
        }
    }
    QTimer m_timer;
    std::function<bool()> m_ready;
    std::function<void()> m_act;
    int m_polls = 0;
    bool m_acted = false;
};

// The module information's viewer, on screen with its text.
inline bool ViewerShown() {
    return DebugWindowLoaded() && DebugWindow().isVisible() && DebugWindow().est_estado == 1;
}
