// SPDX-License-Identifier: GPL-3.0-or-later
// Key to sound: presses Enter on right answers in a running drill and listens on the monitor of
// the null sink (run by bench/run against a server of its own, which offers the monitor as the
// source "heard") for the first sound after each key. Prints the median, least and most, in ms;
// the monitor's own capture delay is included, so the figures are an upper bound.
#include "shell/fonts.h"
#include "shell/soundloader.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sound.h"

#include <QApplication>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QMediaDevices>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Wakes the loop until a sample above the threshold arrives; -1 after the timeout.
double msToSound(QIODevice* in, const QElapsedTimer& since, int timeoutMs) {
    constexpr int threshold = 300;
    while (since.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const QByteArray data = in->readAll();
        const auto* s = reinterpret_cast<const qint16*>(data.constData());
        for (qsizetype i = 0; i < data.size() / 2; ++i)
            if (std::abs(s[i]) > threshold) return double(since.nsecsElapsed()) / 1e6;
    }
    return -1;
}

void drain(QIODevice* in, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        in->readAll();
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    // The monitor's own delay, which the figures include.
    const int capturingMs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    QAudioDevice monitor;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        if (d.id() == "heard") monitor = d;
    if (monitor.isNull()) {
        std::puts("no monitor source: is the null sink's server running?");
        return 1;
    }
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(monitor, format);
    source.setBufferSize(441 * 2 * capturingMs / 10);
    QIODevice* in = source.start();

    Program p;
    ChoiceFile file;
    const auto choice = file.open();
    SoundLoader sounds({QStringLiteral(HYAKUMASU_SOUND_MODULE)});
    p.forms.setSound(&sounds, choice.get());
    QElapsedTimer wait;
    wait.start();
    sounds.load();
    std::printf("opening the sound module and the audio server: %.1f ms on the window's thread\n",
                double(wait.nsecsElapsed()) / 1e6);
    while (!sounds.ready() && wait.elapsed() < 5000) QCoreApplication::processEvents();
    if (!sounds.ready()) {
        std::puts("the sounds did not load");
        return 1;
    }

    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 100);
    f->Command1_Click();
    // The monitor delivers nothing for its first second or so: let it settle.
    drain(in, 3000);
    std::vector<double> ms;
    std::vector<double> handler;  // the key's whole handler, the sound's start included
    int missed = 0;
    for (int i = 0; i < trials; ++i) {
        QTest::keyClicks(f->Text1, rightAnswer(f));
        QElapsedTimer since;
        since.start();
        QTest::keyClick(f->Text1, Qt::Key_Return);
        handler.push_back(double(since.nsecsElapsed()) / 1e6);
        const double got = msToSound(in, since, 1000);
        f->Timer1_Timer();
        if (got < 0) std::printf("key %d not heard\n", i + 1);
        if (got < 0)
            ++missed;
        else
            ms.push_back(got);
        drain(in, 400);  // the chime ends, the monitor falls silent
    }
    if (ms.empty()) {
        std::puts("no sound heard");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(handler.begin(), handler.end());
    std::printf("the Enter handler, sound started: median %.2f ms, at most %.2f ms\n",
                handler[handler.size() / 2], handler.back());
    std::printf(
        "key to sound on the null sink's monitor (read in %d ms blocks): median %.1f ms, "
        "%.1f..%.1f ms over %zu keys (%d not heard)\n",
        capturingMs, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), missed);
    return 0;
}
