#pragma once

#include <QPointer>
#include <functional>
#include <utility>

namespace tav::controls {

// A window made the first time it is asked for. The desk sets how to make it and builds it in idle
// time after its start; whoever asks before gets it built there and then. A window of the kind made
// elsewhere (a test's own) can be attached instead; the holder forgets a window once it is destroyed.
template <class T>
class TLazyWindow {
public:
    using TMaker = std::function<T*()>;

    // How to make the window; an empty maker leaves the holder empty until a window is attached.
    void SetMaker(TMaker make) { m_make = std::move(make); }
    // Keeps `window` unless the holder has one already.
    void Attach(T* window) {
        if (!m_window)
            m_window = window;
    }
    // The window, made now when it was not yet; null when there is none and no maker.
    T* get() const {
        if (!m_window && m_make) {
            TMaker make = std::exchange(m_make, TMaker());
            T* made = make();
            if (!m_window)
                m_window = made;
        }
        return m_window.data();
    }
    // The window when it has been made, without making it.
    T* IfBuilt() const { return m_window.data(); }
    bool IsBuilt() const { return !m_window.isNull(); }

    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    // Whether there is a window or a way to make one; makes nothing.
    explicit operator bool() const { return !m_window.isNull() || bool(m_make); }

private:
    mutable TMaker m_make;
    mutable QPointer<T> m_window;
};

} // namespace tav::controls
