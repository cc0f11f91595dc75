#include "platform/FontWarmUp.h"

#ifdef TAV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace tav::platform {

FontWarmUp::FontWarmUp() {
#ifdef TAV_HAVE_FONTCONFIG
    // The configuration fontconfig builds here becomes the process's own, which Qt's font database
    // then takes as it is.
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp() {
    Wait();
}

void FontWarmUp::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace tav::platform
