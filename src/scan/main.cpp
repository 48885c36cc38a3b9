// SPDX-License-Identifier: GPL-3.0-or-later
// hyakumasu-scan: scans through SANE for the program and writes what it scans on its standard
// output in the messages of scan/wire.h. The program starts it beside itself, so that no
// scanner backend's threads ever run inside the program.
//
//     hyakumasu-scan [--source glass|feeder|either] [--device NAME]
//     hyakumasu-scan --list
#include "scan/session.h"
#include "scan/wire.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t terminated = 0;

void onTerm(int) {
    terminated = 1;
}

// Writes all of it, or ends the process: nobody is reading any more.
void send(const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::_Exit(1);
        at += n;
        left -= n;
    }
}

// Stopped by SIGTERM, or by the program closing our standard input.
class Stopper : public scan::Watch {
public:
    bool stop() override {
        if (terminated || stdinClosed_) return true;
        pollfd in{STDIN_FILENO, POLLIN, 0};
        while (::poll(&in, 1, 0) > 0) {
            if (!(in.revents & (POLLIN | POLLHUP | POLLERR))) break;
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                stdinClosed_ = true;
                return true;
            }
        }
        return false;
    }
    void at(int page, int permille) override {
        // One message a tenth of a percent at most.
        if (page == page_ && permille == permille_) return;
        page_ = page;
        permille_ = permille;
        send(scan::progressMessage(page, permille));
    }

private:
    bool stdinClosed_ = false;
    int page_ = 0, permille_ = -1;
};

int usage() {
    std::fputs(
        "usage: hyakumasu-scan [--source glass|feeder|either] [--device NAME]\n"
        "       hyakumasu-scan --list\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    scan::Source source = scan::Source::Either;
    QString device;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--list" && argc == 2) {
            list = true;
        } else if (arg == "--source" && i + 1 < argc) {
            const auto s = scan::sourceOf(argv[++i]);
            if (!s) return usage();
            source = *s;
        } else if (arg == "--device" && i + 1 < argc) {
            device = QString::fromLocal8Bit(argv[++i]);
        } else {
            return usage();
        }
    }
    // No SA_RESTART: a read from the scanner that waits is cut short, and the scan stops.
    struct sigaction term {};
    term.sa_handler = onTerm;
    sigaction(SIGTERM, &term, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    send(scan::helloMessage());
    Stopper stopper;
    {
        scan::Fault fault = scan::Fault::None;
        scan::Session session;
        fault = session.fault();
        if (list) {
            if (fault == scan::Fault::None)
                for (const scan::ScannerInfo& s : session.scanners())
                    send(scan::scannerMessage(s.device, s.label));
            send(scan::endMessage(fault));
            return 0;
        }
        if (fault == scan::Fault::None) fault = session.open(device, source);
        if (fault == scan::Fault::None) {
            send(scan::dpiMessage(session.dpi()));
            for (;;) {
                const scan::Grey page = session.next(stopper, &fault);
                if (page.pixels.isEmpty()) break;
                send(scan::pageMessage(session.pages(), page.width, page.height, page.pixels));
            }
        }
        if (fault != scan::Fault::None && stopper.stop()) fault = scan::Fault::Cancelled;
        // Told before SANE ends, which a backend may hang in: the program does not wait long.
        send(scan::endMessage(fault));
        // A scanner that failed has ended its scan itself; cancelling it only stops the
        // backend's reader thread, asynchronously, and one stopped inside an allocation leaves
        // the heap locked for this process's end. Our writes are unbuffered: all is told.
        if (fault != scan::Fault::None && fault != scan::Fault::Cancelled) std::_Exit(0);
    }
    return 0;
}
