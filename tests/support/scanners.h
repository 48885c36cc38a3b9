// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

// SANE's own "test" backend as the only scanner: SANE_CONFIG_DIR points the scanning processes
// this process starts at a folder of its own, so neither a real device nor the machine's
// configuration is touched. Made
// before the first scan; the folder stays, its files are written again for each case.
class TestScanners {
public:
    TestScanners() {
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir_.path()));
        use("");
    }
    // One virtual scanner: a 100 mm square glass and its feeder of ten sheets, whatever
    // `extra` lines of test.conf say besides ("read-status-code \"SANE_STATUS_IO_ERROR\"").
    void use(const QByteArray& extra) {
        write("dll.conf", "test\n");
        write("test.conf",
              "number_of_devices 1\nmode Color\ndepth 16\nresolution_min 50.0\n"
              "resolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
              "test-picture \"Color pattern\"\ngeometry_min 0.0\ngeometry_max 100.0\n"
              "geometry_quant 1.0\n" +
                  extra);
    }
    void none() { write("dll.conf", ""); }

private:
    void write(const char* name, const QByteArray& text) {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
    }
    QTemporaryDir dir_;
};
