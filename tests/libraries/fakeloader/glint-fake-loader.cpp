// A stand-in downloader for the download tests, started like glint-loader
// (STATUS TARGET LIMIT -- ADDRESS). The address's last part picks the script:
//   exit          reports "O" and ends without finishing
//   stall         reports "O" and then nothing for a minute
//   announce-N    reports "R" with a total of N bytes, waits 1.5 s, writes the target, reports "F"
//   run           reports "D" with a growing count every 50 ms for a minute
#include "libraries/model/library_webload.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <thread>

using namespace glint;

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const QString status = QFile::decodeName(argv[1]);
    const QString target = QFile::decodeName(argv[2]);
    const QString address = QString::fromLocal8Bit(argv[5]);
    const QString script = address.mid(address.lastIndexOf(u'/') + 1);
    TLoaderStatus record;
    ReadLoaderStatus(record, status);
    auto report = [&](uint8_t state, int32_t total, int32_t received) {
        record.State = state;
        record.Total = total;
        record.Received = received;
        WriteLoaderStatus(record, status);
    };
    if (script == QLatin1String("exit")) {
        report('O', 0, 0);
        return 0;
    }
    if (script == QLatin1String("stall")) {
        report('O', 0, 0);
        Sleep(60000);
        return 0;
    }
    if (script.startsWith(QLatin1String("announce-"))) {
        const int total = script.mid(9).toInt();
        report('R', total, 0);
        Sleep(1500);
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write("fake");
        file.close();
        report('F', total, total);
        return 0;
    }
    if (script == QLatin1String("run")) {
        for (int i = 1; i <= 1200; ++i) {
            report('D', 0, i * 100);
            Sleep(50);
        }
        return 0;
    }
    return 3;
}
