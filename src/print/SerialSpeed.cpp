// termios2 lives in the kernel's header, which clashes with <termios.h>: this file includes only it.
#include "print/SerialSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tav {

bool SetAnySpeed(int fd, quint32 baud) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    // The input speed follows the output speed's setting.
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

quint32 CurrentSpeed(int fd) {
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}

} // namespace tav
