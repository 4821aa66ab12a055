/*
 * Runs the download functions against real servers on the loopback address: an in-process HTTP
 * server that hands out prepared replies, and an openssl TLS server started as a child process. A
 * download is judged by its return value, by what is left in the stream, and by the error text,
 * which tells the intended failure from an accidental one. The two IsOnline tests need opposite
 * surroundings, so one runs this test binary again in an empty network namespace and the other
 * first asks the ip tool what is up. A missing helper tool fails the test; only a machine without
 * a second interface skips.
 */
#include "foundation/internet.h"
#include "support/LoopbackHttpServer.h"
#include "support/Oracle.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace glint;
using glint::test::LoopbackHttpServer;
using glint::test::THttpReply;

namespace {

// Limits far beyond what a loaded machine needs; only the time-out case sets a short one.
TDownloadOptions TestOptions() {
    TDownloadOptions o;
    o.connectTimeoutMs = 60000;
    o.totalTimeoutMs = 60000;
    // 1 MiB, so the oversize cases below, with bodies of 2 and 3 MiB, go past it while the small
    // replies stay far under.
    o.maxBytes = 1 << 20;
    return o;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

THttpReply Reply(int status, std::string body) {
    THttpReply r;
    r.status = status;
    // Every status but 200 goes out as "Other", so an error check that finds "404" has found the
    // number and not a matching reason phrase.
    r.reason = status == 200 ? "OK" : "Other";
    r.body = std::move(body);
    return r;
}

// Starts from a plain 302 reply and then replaces its "Other" with the usual reason phrase. The
// location is sent as given, either a full address or a path on the same server.
THttpReply Redirect(std::string location) {
    THttpReply r = Reply(302, "moved");
    r.reason = "Found";
    r.headers.push_back({"Location", std::move(location)});
    return r;
}

} // namespace

// One row of the reply table. A row uses either body or errorPart, depending on ok; the other one
// stays empty and is not looked at.
struct DownloadCase {
    const char* name;
    THttpReply reply;
    bool ok;
    std::string body;        // expected content on success
    const char* errorPart;   // expected in the error text on failure
};

TEST(InternetDownload, RepliesDecideSuccessAndContent) {
    // The explicit length keeps the zero byte in the middle. Built from the bare literal, the
    // string would end after "ab" and the case would no longer cover binary content.
    const std::string binary("ab\0cd\xff", 6);
    THttpReply chunkless = Reply(200, std::string(3 << 20, 'x'));
    chunkless.sendLength = false;  // no announced size: only counting the bytes stops it
    // Never answers while the download waits (held until the server stops), so only the
    // download's own time limit can end it.
    THttpReply slow = Reply(200, "late");
    // Ten minutes. A delay above zero is also what makes the loop below shorten the total time
    // limit, so a new delayed case gets the short limit without further changes.
    slow.delayMs = 600000;
    const DownloadCase cases[] = {
        {"ok", Reply(200, binary), true, binary, ""},
        {"empty", Reply(200, ""), true, "", ""},
        {"not found", Reply(404, "<html>error page</html>"), false, "", "404"},
        {"server error", Reply(500, "oops"), false, "", "500"},
        {"no content status", Reply(204, ""), true, "", ""},
        {"not modified", Reply(304, ""), false, "", "304"},
        {"oversize announced", Reply(200, std::string(2 << 20, 'x')), false, "", "limit"},
        {"oversize streamed", chunkless, false, "", "limit"},
        {"slow", slow, false, "", "timed out"},
        // Refused for its scheme, not merely left unfollowed ("HTTP status 302").
        {"redirect to file", Redirect("file:///etc/passwd"), false, "", "Only http, https and ftp addresses"},
        {"redirect to http", Redirect("/target"), true, "arrived", ""},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, destroyed at the end of the pass, so neither routes nor a
        // reply still being held reach the next case.
        LoopbackHttpServer server;
        server.Route("/x", c.reply);
        server.Route("/target", Reply(200, "arrived"));
        // Starts with content so that leftovers show: the "empty" case expects nothing in the
        // stream, and a failed download must clear it too.
        TMemoryStream stream(QByteArray("old content"));
        QString error;
        TDownloadOptions options = TestOptions();
        // One second for the whole transfer. The connect limit stays at 60 seconds, so it is the
        // total limit that ends the wait.
        if (c.reply.delayMs > 0) options.totalTimeoutMs = 1000;
        const bool ok = DownloadToStream(Q(server.Url("/x")), stream, options, &error);
        EXPECT_EQ(ok, c.ok) << error.toStdString();
        // Holds for success and failure alike: a caller can read from the start without rewinding
        // first.
        EXPECT_EQ(stream.Position(), 0);
        if (c.ok) {
            EXPECT_EQ(stream.Bytes().toStdString(), c.body);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(stream.Size(), 0) << "a failed download leaves no content";
            EXPECT_TRUE(error.contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
                << error.toStdString();
        }
    }
}

TEST(InternetDownload, IdentifiesItselfWithItsOwnAgent) {
    LoopbackHttpServer server;
    server.Route("/page", Reply(200, "hi"));
    TMemoryStream stream;
    // Stops the test on failure, because without a completed request there are no headers to
    // compare. It also shows that the error argument can be left out.
    ASSERT_TRUE(DownloadToStream(Q(server.Url("/page")), stream, TestOptions()));
    EXPECT_EQ(server.LastHeaders()["user-agent"], "Glintmark/" GLINT_VERSION);
    EXPECT_EQ(InternetUserAgent(), QStringLiteral("Glintmark/" GLINT_VERSION));
}

TEST(InternetDownload, RefusesOtherSchemesWithoutTouchingThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath("secret.txt");
    // The file really exists, so an empty result comes from the refusal and not from a missing
    // file.
    test::WriteWholeFile(path, "secret");
    for (const QString& url : {QStringLiteral("file://") + path, QStringLiteral("gopher://127.0.0.1/"),
                               QStringLiteral("no address at all")}) {
        SCOPED_TRACE(url.toStdString());
        TMemoryStream stream;
        QString error;
        EXPECT_FALSE(DownloadToStream(url, stream, TestOptions(), &error));
        EXPECT_EQ(stream.Size(), 0);
        EXPECT_FALSE(error.isEmpty());
        // The text without "://" is left out because ReadUrlOrFile also takes local file names,
        // and a missing local file makes it throw instead of returning nothing.
        if (url.contains(QLatin1String("://"))) EXPECT_TRUE(ReadUrlOrFile(url).isEmpty());
    }
}

TEST(InternetDownload, ClosedPortFailsQuickly) {
    int port;
    {
        // The inner scope matters: the server must be gone before the download starts, and its
        // port number has to be read while it still lives.
        LoopbackHttpServer server;  // take a free port, then let it go
        port = server.Port();
    }
    // Long time-outs: a refused connection is reported as such, not waited out ("timed out").
    TMemoryStream stream;
    QString error;
    EXPECT_FALSE(DownloadToStream(QStringLiteral("http://127.0.0.1:%1/").arg(port), stream, TestOptions(), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("The download failed"))) << error.toStdString();
}

TEST(InternetDownload, ReadUrlOrFileTakesAddressesAndLocalFiles) {
    LoopbackHttpServer server;
    server.Route("/f.bin", Reply(200, std::string("\x00\x01page", 6)));
    server.Route("/gone", Reply(404, "missing page"));
    EXPECT_EQ(ReadUrlOrFile(Q(server.Url("/f.bin"))), QByteArray("\x00\x01page", 6));
    // A failed download gives an empty array, so the body of the error page must not come through
    // as content.
    EXPECT_TRUE(ReadUrlOrFile(Q(server.Url("/gone"))).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath("local.bin");
    // Zero bytes, an 8-bit byte and a CRLF pair: seven bytes that would come back changed if the
    // file were read as text.
    const QByteArray bytes("a\0b\0\xff\r\n", 7);
    test::WriteWholeFile(path, bytes);
    EXPECT_EQ(ReadUrlOrFile(path), bytes);
    TMemoryStream stream;
    LoadFileToStream(stream, path);
    EXPECT_EQ(stream.Bytes(), bytes);
    EXPECT_THROW(ReadUrlOrFile(dir.filePath("missing")), EFOpenError);
    EXPECT_THROW(LoadFileToStream(stream, dir.filePath("missing")), EFOpenError);
}

TEST(InternetDownload, VerifiesTlsCertificates) {
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
    QProcess gen;
    // -nodes leaves the key without a passphrase, so the server below can load it without asking
    // for one.
    gen.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                          "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1", "-days", "2"});
    ASSERT_TRUE(gen.waitForFinished(test::kToolHangMs) && gen.exitCode() == 0)
        << "openssl could not make a certificate (Debian package openssl)";

    // A server with a self-signed certificate: the transfer must stop at verification.
    QProcess server;
    // Both output channels are read as one, so the line with the port is found whichever of them
    // openssl writes it to.
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free one, which must then be read from the output. The
    // server accepts a single connection and then ends.
    server.start("openssl", {"s_server", "-www", "-cert", cert, "-key", key, "-accept",
                             "127.0.0.1:0", "-naccept", "1"});
    ASSERT_TRUE(server.waitForStarted(test::kToolHangMs)) << "openssl is missing (Debian package openssl)";
    QByteArray out;
    int port = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kToolHangMs);
    // Output may come in pieces, so it is collected and searched from the beginning each time. The
    // loop ends with a port, at the deadline, or when no more output arrives.
    while (port == 0 && std::chrono::steady_clock::now() < until && server.waitForReadyRead(test::kToolHangMs)) {
        out += server.readAll();
        const qsizetype at = out.indexOf("ACCEPT 127.0.0.1:");
        const qsizetype eol = at < 0 ? -1 : out.indexOf('\n', at);
        // Waits for the line end, so a port number cut in half is not taken. The text before the
        // port is 17 characters long: with at = 0 and eol = 22, five digits are read from position
        // 17. If the text is absent, both values are -1 and nothing is parsed.
        if (eol > at) port = out.mid(at + 17, eol - at - 17).trimmed().toInt();
    }
    ASSERT_GT(port, 0) << out.toStdString();
    TMemoryStream stream;
    QString error;
    EXPECT_FALSE(DownloadToStream(QStringLiteral("https://127.0.0.1:%1/").arg(port), stream,
                                  TestOptions(), &error));
    // A refused connection or a time-out would return false as well; only the word "certificate"
    // shows that verification stopped the transfer.
    EXPECT_TRUE(error.contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(stream.Size(), 0);
    server.kill();
    server.waitForFinished(5000);
}

// Run again inside a network namespace of its own, where only a loopback interface exists.
TEST(InternetOnline, FalseWhenNoInterfaceIsUp) {
    // Taken in the child process only. The variable set below leads here, which also keeps the
    // child from starting a child of its own.
    if (std::getenv("GLINT_IN_EMPTY_NETNS")) {
        EXPECT_FALSE(IsOnline());
        return;
    }
    // Linux keeps a link to the running program here, so the child is this same test binary
    // wherever it was built.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("GLINT_IN_EMPTY_NETNS", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("unshare", {"--net", self, "--gtest_filter=InternetOnline.FalseWhenNoInterfaceIsUp"});
    ASSERT_TRUE(child.waitForStarted(test::kToolHangMs)) << "unshare is missing (Debian package util-linux)";
    ASSERT_TRUE(child.waitForFinished(test::kChildRunHangMs));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is not enough: a filter that matches no test also ends with 0. The name in the
    // filter has to follow if this test is renamed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// The program opens libcurl by its file name when first asked; a wrong name would leave the web
// search saying offline on every machine.
TEST(InternetOnline, TrueWhenAnInterfaceIsUp) {
    QProcess ip;
    ip.start("ip", {"-o", "addr", "show", "up"});
    ASSERT_TRUE(ip.waitForFinished(test::kToolHangMs) && ip.exitCode() == 0) << "ip is missing (Debian package iproute2)";
    bool up = false;
    for (const QByteArray& line : ip.readAllStandardOutput().split('\n')) {
        // With -o each address is one line, such as "2: eth0 inet ...", which gives the interface
        // as word 1 and the family as word 2. Collapsing runs of spaces keeps these positions
        // fixed, and the size check passes over the empty piece after the last line end.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() > 2 && words[1] != "lo" && (words[2] == "inet" || words[2] == "inet6")) up = true;
    }
    if (!up) GTEST_SKIP() << "no network interface besides loopback is up here";
    EXPECT_TRUE(IsOnline());
}
