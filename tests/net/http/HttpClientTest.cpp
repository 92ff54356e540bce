// THttpCli against scripted peers on 127.0.0.1: requests checked byte for
// byte, responses cut into chosen blocks.
#include "net/http/HttpProt.h"
#include "net/socket/WSocket.h"
#include "tests/support/HttpTestKit.h"
#include "tests/support/NetTestUtil.h"
#include "tests/support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>

namespace {

using namespace std::chrono_literals;

constexpr int WaitMs = 10000;

std::string url(int port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Scripts one connection of `peer`: read the request head, answer `response`
// in one block, close.
ScriptedPeer& answer(ScriptedPeer& peer, const std::string& response)
{
    return peer.accept().readUntil("\r\n\r\n").send(response).close();
}

// Runs everything the event loop holds at this moment (posted notifications,
// reports of bytes or of a close that have arrived), as a handler that
// repaints would.
void pumpPending()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A client writing into `received` and recording its events in `log`, and a
// peer most tests script for it.
class HttpClient : public ::testing::Test
{
protected:
    HttpClient()
    {
        cli.RcvdStream = &received;
        // A fault in the client must fail the test, not hang it.
        cli.RequestTimeout = 20s;
    }

    // GET of `path` from `from`.
    void getFrom(const ScriptedPeer& from, const std::string& path = "/")
    {
        cli.URL = url(from.port(), path);
        cli.Get();
    }
    // GET of `path` from the fixture's peer.
    void get(const std::string& path = "/") { getFrom(peer, path); }

    THttpCli cli;
    std::ostringstream received;
    THttpEventLog log { cli };
    ScriptedPeer peer;
};

TEST_F(HttpClient, DocNameAndRequestLineFollowThePath)
{
    struct Row
    {
        const char* path;
        const char* contentType;
        const char* requestLine;
        const char* docName;
    };
    const Row rows[] = {
        { "/dir/", "text/plain", "GET /dir/ HTTP/1.0", "dir" },
        { "", "text/plain", "GET / HTTP/1.0", "document.htm" },
        { "/", "text/plain", "GET / HTTP/1.0", "document.htm" },
        { "/a/b.html?x=1", "text/plain", "GET /a/b.html?x=1 HTTP/1.0", "b.html" },
        { "/cgi/prog.exe", "text/html", "GET /cgi/prog.exe HTTP/1.0", "prog.htm" },
        { "/cgi/prog.exe", "application/x-msdownload", "GET /cgi/prog.exe HTTP/1.0", "prog.exe" },
        { "/q?a=%41 b#frag", "text/plain", "GET /q?a=%41 b#frag HTTP/1.0", "q" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ScriptedPeer server;
        answer(server,
            std::string("HTTP/1.0 200 OK\r\nContent-Type: ") + row.contentType + "\r\n\r\nx")
            .start();
        getFrom(server, row.path);
        EXPECT_EQ(server.received(0), std::string(row.requestLine) + "\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(cli.DocName(), row.docName);
        EXPECT_EQ(cli.StatusCode(), 200);
    }
}

TEST_F(HttpClient, SimpleGetRaisesEventsInOrder)
{
    answer(peer, "HTTP/1.0 200 OK\r\nContent-Type: Text/HTML\r\nContent-Length: 5\r\n\r\nhello")
        .start();
    cli.Agent = "Skelvo/1.5";
    get("/p.html");
    const std::vector<std::string> want { "StateChange", "StateChange", "StateChange",
        "StateChange", "SessionConnected", "StateChange", "RequestHeaderBegin", "Command",
        "Command", "Command", "RequestHeaderEnd", "Command", "HeaderBegin", "HeaderData",
        "HeaderData", "HeaderData", "StateChange", "HeaderEnd", "DocBegin", "DocData", "DocEnd",
        "StateChange", "RequestDone" };
    EXPECT_EQ(log.events, want);
    EXPECT_EQ(log.states,
        (std::vector<THttpClientState> { httpNotConnected, httpDnsLookup, httpDnsLookupDone,
            httpConnected, httpWaitingHeader, httpWaitingBody, httpReady }));
    EXPECT_EQ(log.commands,
        (std::vector<std::string> {
            "GET /p.html HTTP/1.0", "User-Agent: Skelvo/1.5", "Host: 127.0.0.1", "" }));
    EXPECT_EQ(peer.received(0),
        "GET /p.html HTTP/1.0\r\nUser-Agent: Skelvo/1.5\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(received.str(), "hello");
    EXPECT_EQ(cli.RcvdCount(), 5);
    EXPECT_EQ(cli.ContentLength(), 5);
    EXPECT_EQ(cli.ContentType(), "text/html");
    EXPECT_EQ(cli.ReasonPhrase(), "OK");
    EXPECT_EQ(log.doneKind, httpGet);
    EXPECT_EQ(log.doneError, 0);
    EXPECT_EQ(cli.State(), httpReady);
}

TEST_F(HttpClient, CredentialsInTheUrlGoToAuthorizationAndStay)
{
    answer(peer, "HTTP/1.0 200 OK\r\n\r\n").start();
    cli.URL = "http://joe:secret@127.0.0.1:" + std::to_string(peer.port()) + "/x";
    cli.Get();
    EXPECT_EQ(peer.received(0),
        "GET /x HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic am9lOnNlY3JldA==\r\n\r\n");
    EXPECT_EQ(cli.Username, "joe");
    EXPECT_EQ(cli.Password, "secret");
}

TEST_F(HttpClient, ProxyGetsTheAbsoluteUrl)
{
    struct Row
    {
        bool portInProxy;
        const char* proxyUser;
        const char* extraLine;
    };
    const Row rows[] = {
        { true, "", "" },
        { false, "", "" },
        { false, "pu", "Proxy-Authorization: Basic cHU6cHA=\r\n" },
    };
    for (const auto& row : rows) {
        ScriptedPeer proxy;
        answer(proxy, "HTTP/1.0 200 OK\r\n\r\nvia proxy").start();
        if (row.portInProxy) {
            cli.Proxy = "127.0.0.1:" + std::to_string(proxy.port());
            cli.ProxyPort = "1"; // not used: the proxy text names its port
        } else {
            cli.Proxy = "127.0.0.1";
            cli.ProxyPort = std::to_string(proxy.port());
        }
        cli.ProxyUsername = row.proxyUser;
        cli.ProxyPassword = "pp";
        cli.URL = "http://host1:8080/x";
        received.str("");
        cli.Get();
        EXPECT_EQ(proxy.received(0),
            std::string("GET http://host1:8080/x HTTP/1.0\r\nHost: host1\r\n") + row.extraLine
                + "\r\n");
        EXPECT_EQ(received.str(), "via proxy");
    }
}

TEST_F(HttpClient, ErrorStatusInOneBlockIsHandledWhole)
{
    peer.readUntil("\r\n\r\n")
        .send("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>gone</h1>")
        .silent(15000)
        .start();
    get("/missing");
    // The peer kept its end open: the request ended because the client closed.
    EXPECT_EQ(cli.StatusCode(), 404);
    EXPECT_EQ(cli.ReasonPhrase(), "Not Found");
    EXPECT_EQ(cli.RcvdHeader().size(), 2u);
    EXPECT_EQ(log.Count("HeaderEnd"), 1);
    EXPECT_EQ(log.Count("DocBegin"), 1);
    EXPECT_EQ(log.Count("DocEnd"), 0);
    EXPECT_EQ(log.Count("RequestDone"), 1);
    EXPECT_EQ(received.str(), "<h1>gone</h1>");
}

TEST_F(HttpClient, ErrorStatusLineAloneEndsTheResponse)
{
    // The rest of the head and the body would follow, but the client closes
    // on the status line alone.
    peer.readUntil("\r\n\r\n").send("HTTP/1.0 404 Not Found\r\n").awaitClose().start();
    get("/missing");
    ASSERT_TRUE(peer.waitDone(WaitMs));
    EXPECT_TRUE(peer.problems().empty());
    EXPECT_EQ(cli.StatusCode(), 404);
    EXPECT_EQ(cli.RcvdHeader(), std::vector<std::string> { "HTTP/1.0 404 Not Found" });
    EXPECT_EQ(log.Count("HeaderEnd"), 0);
    EXPECT_EQ(log.Count("DocBegin"), 0);
    EXPECT_EQ(log.Count("DocEnd"), 0);
    EXPECT_EQ(log.Count("RequestDone"), 1);
    EXPECT_EQ(cli.RcvdCount(), 0);
}

TEST_F(HttpClient, RelativeRelocationFetchesFromTheSameServer)
{
    answer(peer, "HTTP/1.1 302 Found\r\nLocation: /new.html\r\nContent-Length: 7\r\n\r\nignored");
    answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nnew").start();
    get("/old.html");
    EXPECT_EQ(peer.accepted(), 2);
    EXPECT_EQ(peer.received(1), "GET /new.html HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(cli.RcvdHeader(),
        (std::vector<std::string> { "HTTP/1.1 302 Found", "Location: /new.html",
            "Content-Length: 7", "HTTP/1.0 200 OK", "Content-Length: 3" }));
    EXPECT_EQ(log.Count("HeaderEnd"), 2);
    EXPECT_EQ(log.Count("HeaderBegin"), 2);
    EXPECT_EQ(log.Count("LocationChange"), 1);
    EXPECT_EQ(log.Count("RequestDone"), 1);
    EXPECT_EQ(log.events.back(), "RequestDone");
    EXPECT_EQ(received.str(), "new");
    EXPECT_EQ(cli.StatusCode(), 200);
    EXPECT_EQ(cli.Location(), "/new.html");
    EXPECT_EQ(cli.DocName(), "old.html");
}

TEST_F(HttpClient, AbsoluteRelocationGoesToTheNamedServer)
{
    ScriptedPeer second;
    answer(second, "HTTP/1.0 200 OK\r\n\r\nthere").start();
    const std::string target = "http://localhost:" + std::to_string(second.port()) + "/abs?q=1";
    answer(peer, "HTTP/1.0 301 Moved\r\nLocation: " + target + "\r\n\r\n").start();
    get("/start");
    EXPECT_EQ(second.received(0), "GET /abs?q=1 HTTP/1.0\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(cli.RcvdHeader().size(), 3u);
    EXPECT_EQ(log.Count("RequestDone"), 1);
    EXPECT_EQ(received.str(), "there");
}

TEST_F(HttpClient, LocationWithControlBytesIsIgnored)
{
    answer(peer, "HTTP/1.0 302 Found\r\nLocation: /a\rX-Injected: 1\r\n\r\nstay").start();
    get();
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(log.Count("LocationChange"), 0);
    EXPECT_EQ(received.str(), "stay");
}

TEST_F(HttpClient, HeaderValuesAsTheClientReadsThem)
{
    answer(peer,
        "HTTP/1.0 401 Unauthorized\r\nContent-Length:123\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
        "\r\n")
        .start();
    get();
    EXPECT_EQ(cli.ContentLength(), 23);
    EXPECT_EQ(cli.AuthChallenges(), std::vector<std::string> { "Basic realm=\"r\"" });
    EXPECT_EQ(cli.StatusCode(), 401);
}

TEST_F(HttpClient, ContentTypeIsKeptWhenTheNextResponseHasNone)
{
    answer(peer, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n");
    answer(peer, "HTTP/1.0 200 OK\r\n\r\n").start();
    get("/1");
    get("/2");
    EXPECT_EQ(peer.accepted(), 2);
    EXPECT_EQ(cli.ContentType(), "text/html");
}

TEST_F(HttpClient, PageWithoutHeaderIsAllBody)
{
    // The second block goes once the client has handled the first.
    peer.readUntil("\r\n\r\n")
        .send("<html><head>\r\n<title>t</title>\n\r\n</he")
        .hold()
        .send("ad>\n</html>")
        .close()
        .start();
    log.then = [&](const std::string& event) {
        if (event == "DocData")
            peer.resume();
    };
    get();
    EXPECT_EQ(cli.StatusCode(), 0);
    EXPECT_EQ(cli.ContentType(), "text/html");
    EXPECT_TRUE(cli.RcvdHeader().empty());
    EXPECT_EQ(log.Count("HeaderEnd"), 1);
    // Lines of the first block come one per chunk without line ends; later data raw.
    EXPECT_EQ(log.chunks,
        (std::vector<std::string> { "<html><head>", "<title>t</title>", "", "</head>\n</html>" }));
}

TEST_F(HttpClient, UnterminatedTailOfAHeaderlessPageIsDelivered)
{
    answer(peer, "<HTML>\nbody without line end").start();
    get();
    EXPECT_EQ(received.str(), "<HTML>body without line end");
}

TEST_F(HttpClient, ServerClosingWithoutAByte)
{
    peer.readUntil("\r\n\r\n").close().start();
    get();
    EXPECT_EQ(cli.StatusCode(), 0);
    EXPECT_EQ(log.Count("HeaderBegin"), 0);
    EXPECT_EQ(log.Count("HeaderEnd"), 0);
    EXPECT_EQ(log.Count("RequestDone"), 1);
    EXPECT_EQ(log.doneError, 0);
}

TEST_F(HttpClient, HeaderLinesUpToTheBufferAndOneBeyond)
{
    // 8,190 bytes and CR LF fill the buffer exactly: still a line.
    const std::string fits = "X-Long: " + std::string(8190 - 8, 'a');
    answer(peer, "HTTP/1.0 200 OK\r\n" + fits + "\r\n\r\nbody").start();
    get();
    EXPECT_EQ(cli.RcvdHeader().size(), 2u);
    EXPECT_EQ(received.str(), "body");

    // A line of 8,192 bytes cannot be held: the client gives up on the
    // response and closes at once, although the server keeps its end open.
    const std::string tooLong = "X-Long: " + std::string(8192 - 8, 'b');
    ScriptedPeer bad;
    bad.readUntil("\r\n\r\n")
        .send("HTTP/1.0 200 OK\r\n")
        .hold()
        .send(tooLong + "\r\nX-After: 1\r\n\r\nbody")
        .silent(15000)
        .start();
    log.Clear();
    log.then = [&](const std::string& event) {
        if (event == "HeaderData")
            bad.resume(); // the status line came alone
    };
    cli.URL = url(bad.port(), "/");
    received.str("");
    cli.Get();
    EXPECT_EQ(cli.StatusCode(), 200);
    EXPECT_EQ(cli.ReasonPhrase(), "OK");
    EXPECT_EQ(cli.RcvdHeader(), std::vector<std::string> { "HTTP/1.0 200 OK" });
    EXPECT_EQ(log.Count("HeaderEnd"), 0);
    EXPECT_EQ(received.str(), "");
}

TEST_F(HttpClient, StatusCodeThatIsNoNumberStopsTheBlock)
{
    answer(peer, "HTTP/1.0 2x0 OK\r\nX-A: 1\r\n\r\nbody").start();
    get();
    EXPECT_EQ(cli.StatusCode(), 0);
    EXPECT_EQ(cli.RcvdHeader(), std::vector<std::string> { "HTTP/1.0 2x0 OK" });
    EXPECT_EQ(log.Count("HeaderData"), 0);
    EXPECT_EQ(log.Count("RequestDone"), 1);
}

TEST_F(HttpClient, GetFromOnDocDataIsRefusedAsBusy)
{
    answer(peer, "HTTP/1.0 200 OK\r\n\r\nabc").start();
    std::string message;
    int code = 0;
    cli.OnDocData = [&](THttpCli* sender, const char*, int) {
        try {
            sender->Get();
        } catch (const EHttpException& e) {
            message = e.what();
            code = e.ErrorCode;
        }
    };
    get();
    EXPECT_EQ(message, "HTTP component is busy");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(received.str(), "abc"); // the running request went on undisturbed
    EXPECT_EQ(peer.accepted(), 1);
}

TEST_F(HttpClient, HandlersThatPumpEventsGetEveryByteOnceInOrder)
{
    // The window's handlers repaint and pump pending events while a page
    // arrives; data arriving meanwhile must not be delivered twice or out of order.
    std::string body;
    for (int i = 0; body.size() < 40000; ++i)
        body += std::to_string(i) + ",";
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    struct Row
    {
        const char* name;
        std::string response;
    };
    const Row rows[] = {
        { "with header", head + body },
        { "without header", "<html>\n" + body },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPeer server;
        server.readUntil("\r\n\r\n").sendBlocks(row.response, { 700 }, 2).close().start();
        std::string delivered;
        cli.OnDocData = [&](THttpCli*, const char* data, int len) {
            delivered.append(data, static_cast<std::size_t>(len));
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                TCustomWSocket::WaitForEvents(3);
            }
        };
        received.str("");
        getFrom(server);
        const std::string want = row.response.substr(0, 6) == "<html>" ? "<html>" + body : body;
        EXPECT_EQ(delivered.size(), want.size());
        EXPECT_TRUE(delivered == want) << "the body delivered differs";
        EXPECT_TRUE(received.str() == want) << "the body written differs";
    }
}

TEST_F(HttpClient, CloseSeenWhileAHandlerPumpsEndsTheRequestAfterTheBlock)
{
    // The server closes right after the last block; a handler pumping events
    // meanwhile must not see the request end before that block is handled.
    struct Row
    {
        const char* name;
        std::string response;
        std::string body;
    };
    const Row rows[] = {
        { "with header", "HTTP/1.0 200 OK\r\n\r\nfirst|last", "first|last" },
        { "without header", "<html>\nfirst|last", "<html>first|last" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPeer server;
        server.readUntil("\r\n\r\n").send(row.response).close(0).start();
        std::vector<std::string> events;
        std::string bodyAtDone;
        cli.OnDocData = [&](THttpCli*, const char*, int) {
            events.push_back("DocData");
            // The close is in once the server is done; the pump reports it.
            EXPECT_TRUE(server.waitDone(WaitMs));
            pumpPending();
        };
        cli.OnDocEnd = [&](THttpCli*) { events.push_back("DocEnd"); };
        cli.OnRequestDone = [&](THttpCli*, THttpRequest, std::uint16_t) {
            events.push_back("RequestDone");
            bodyAtDone = received.str();
        };
        received.str("");
        getFrom(server);
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[events.size() - 2], "DocEnd");
        EXPECT_EQ(events.back(), "RequestDone");
        EXPECT_EQ(bodyAtDone, row.body);
    }
}

TEST_F(HttpClient, ReadyStateWaitsUntilOnDocEndHasReturned)
{
    // The set-ready notification is handled by the event loop after the close
    // handling, never inside it, even when OnDocEnd dispatches events.
    for (const bool raise : { false, true }) {
        SCOPED_TRACE(raise ? "OnDocEnd raises" : "OnDocEnd returns");
        ScriptedPeer server;
        answer(server, "HTTP/1.0 200 OK\r\n\r\nbody").start();
        std::vector<std::string> events;
        cli.OnDocEnd = [&](THttpCli* sender) {
            events.push_back("DocEnd");
            pumpPending();
            events.push_back(sender->State() == httpReady ? "ready inside DocEnd" : "DocEnd done");
            if (raise)
                throw std::runtime_error("end failed");
        };
        cli.OnRequestDone
            = [&](THttpCli*, THttpRequest, std::uint16_t) { events.push_back("RequestDone"); };
        if (raise)
            EXPECT_THROW(getFrom(server), std::runtime_error);
        else
            getFrom(server);
        EXPECT_EQ(events, (std::vector<std::string> { "DocEnd", "DocEnd done", "RequestDone" }));
        EXPECT_EQ(cli.State(), httpReady);
    }
}

TEST_F(HttpClient, RelocationLookupWaitsUntilOnLocationChangeHasReturned)
{
    for (const bool raise : { false, true }) {
        SCOPED_TRACE(raise ? "OnLocationChange raises" : "OnLocationChange returns");
        ScriptedPeer server;
        answer(server, "HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n");
        answer(server, "HTTP/1.0 200 OK\r\n\r\nmoved").start();
        std::vector<THttpClientState> seen;
        cli.OnLocationChange = [&](THttpCli* sender) {
            pumpPending();
            seen.push_back(sender->State());
            if (raise)
                throw std::runtime_error("location failed");
        };
        received.str("");
        if (raise)
            EXPECT_THROW(getFrom(server, "/a"), std::runtime_error);
        else
            getFrom(server, "/a");
        // No new lookup had started while the handler ran; the relocation went on after it.
        EXPECT_EQ(seen, std::vector<THttpClientState> { httpWaitingHeader });
        EXPECT_EQ(received.str(), "moved");
    }
}

TEST_F(HttpClient, NextRequestFromAPumpingHandlerOfAnEndedOneRunsWhole)
{
    // An error response closes at its status line, and the client is ready
    // while the rest of that block is still handled. A handler that pumps
    // events there and starts the next request must get that request whole.
    ScriptedPeer first;
    answer(first, "HTTP/1.0 404 Not Found\r\n\r\nmissing").start();
    ScriptedPeer second;
    answer(second, "HTTP/1.0 200 OK\r\n\r\nsecond page").start();
    std::string nested;
    int statusNested = 0;
    cli.OnDocData = [&](THttpCli* sender, const char*, int) {
        if (sender->URL != url(first.port(), "/"))
            return;
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (sender->State() != httpReady && std::chrono::steady_clock::now() < until)
            TCustomWSocket::WaitForEvents(50);
        std::ostringstream page;
        sender->RcvdStream = &page;
        sender->URL = url(second.port(), "/");
        sender->Get();
        nested = page.str();
        statusNested = sender->StatusCode();
        sender->RcvdStream = &received;
    };
    cli.IdleTimeout = 3s;
    cli.URL = url(first.port(), "/");
    cli.Get();
    EXPECT_EQ(statusNested, 200);
    EXPECT_EQ(nested, "second page");
    EXPECT_EQ(cli.State(), httpReady);
}

TEST_F(HttpClient, DocDataHandlerRaisingLosesOnlyItsOwnChunk)
{
    // The exception ends the handling of that block; the data after it still
    // arrives once, and the request ends when the server closes, not at a bound.
    for (const bool pump : { false, true }) {
        SCOPED_TRACE(pump ? "handler pumps events first" : "handler raises at once");
        // Each block goes once the client has handled the one before.
        ScriptedPeer server;
        server.readUntil("\r\n\r\n")
            .send("HTTP/1.0 200 OK\r\n\r\nAAAA")
            .hold()
            .send("BBBB")
            .hold()
            .send("CCCC")
            .close()
            .start();
        std::vector<std::string> chunks;
        cli.OnDocData = [&](THttpCli*, const char* data, int len) {
            chunks.emplace_back(data, static_cast<std::size_t>(len));
            server.resume();
            if (chunks.size() > 1)
                return;
            if (pump) {
                // The next block arrives while the handler pumps.
                EXPECT_TRUE(server.waitHolding(2, WaitMs));
                pumpPending();
            }
            throw std::runtime_error("display failed");
        };
        cli.IdleTimeout = 5s;
        received.str("");
        getFrom(server);
        EXPECT_EQ(cli.ReasonPhrase(), "OK");
        EXPECT_EQ(chunks, (std::vector<std::string> { "AAAA", "BBBB", "CCCC" }));
        EXPECT_EQ(received.str(), "BBBBCCCC");
    }
}

TEST_F(HttpClient, PostSendsTheWholeStream)
{
    std::string payload(100 * 1024, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    std::istringstream source(payload);
    peer.readUntil("\r\n\r\n")
        .readBytes(payload.size())
        .send("HTTP/1.0 200 OK\r\n\r\nthanks")
        .close();
    peer.start();
    cli.SendStream = &source;
    cli.URL = url(peer.port(), "/up");
    cli.DoRequestSync(httpPost);
    const std::string head
        = "POST /up HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Host: 127.0.0.1\r\nContent-Length: 102400\r\n\r\n";
    const std::string got = peer.received(0);
    EXPECT_EQ(got.size(), head.size() + payload.size());
    EXPECT_TRUE(got == head + payload) << "the request differs";
    EXPECT_EQ(cli.SentCount(), 102400);
    EXPECT_EQ(log.Count("SendData"), (102400 + 8192) / 8193);
    EXPECT_EQ(log.Count("SendBegin"), 1);
    EXPECT_EQ(log.Count("SendEnd"), 1);
    EXPECT_EQ(log.doneKind, httpPost);
    EXPECT_EQ(received.str(), "thanks");
    EXPECT_TRUE(peer.problems().empty());
}

TEST_F(HttpClient, RefusedRequests)
{
    cli.URL = "http://127.0.0.1:1/";
    try {
        cli.DoRequestSync(httpPost);
        FAIL() << "a POST without a stream was accepted";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_STREQ(e.what(), "HTTP component has nothing to post");
    }
    // No host name: the lookup refuses to start, and the client is ready again.
    cli.URL = "http:///x";
    try {
        cli.Get();
        FAIL() << "a URL without a host was accepted";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "DNS lookup: invalid host name.");
    }
    EXPECT_EQ(cli.State(), httpReady);
    answer(peer, "HTTP/1.0 200 OK\r\n\r\nagain").start();
    get();
    EXPECT_EQ(received.str(), "again");
}

TEST_F(HttpClient, RefusedConnectionEndsWith404)
{
    cli.URL = url(refusedPort(), "/");
    cli.Get();
    EXPECT_EQ(cli.StatusCode(), 404);
    EXPECT_EQ(cli.ReasonPhrase(), "Connection refused (Error #10061)");
    EXPECT_EQ(log.Count("RequestDone"), 1);
    EXPECT_EQ(log.doneError, 0);
}

TEST_F(HttpClient, PortTheResolverCannotConvertEndsWithItsMessage)
{
    // Given in the URL, and reached by a relocation.
    for (const bool relocated : { false, true }) {
        SCOPED_TRACE(relocated ? "relocation" : "URL");
        ScriptedPeer server;
        if (relocated)
            answer(server, "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:99999/\r\n\r\n")
                .start();
        cli.URL = relocated ? url(server.port(), "/") : "http://127.0.0.1:99999/";
        log.Clear();
        cli.Get();
        EXPECT_EQ(cli.StatusCode(), 404);
        EXPECT_EQ(cli.ReasonPhrase(), "connect: WSocketResolvePort: Cannot convert port '99999'");
        EXPECT_EQ(log.Count("RequestDone"), 1);
        EXPECT_EQ(log.doneError, 0);
    }
}

TEST_F(HttpClient, HeadRequestLine)
{
    answer(peer, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n").start();
    cli.URL = url(peer.port(), "/h");
    cli.DoRequestSync(httpHead);
    EXPECT_EQ(peer.received(0), "HEAD /h HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(cli.ContentLength(), 10);
    EXPECT_EQ(log.doneKind, httpHead);
}

TEST_F(HttpClient, HandlerExceptionsFromLaterEventsLeaveGetOnceReady)
{
    for (const char* event : { "DocEnd", "RequestDone", "LocationChange" }) {
        SCOPED_TRACE(event);
        THttpCli client;
        ScriptedPeer server;
        answer(server, "HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\n");
        answer(server, "HTTP/1.0 200 OK\r\n\r\nbody").start();
        const std::string name = event;
        const auto fail = [name](THttpCli*) { throw std::runtime_error("handler of " + name); };
        if (name == "DocEnd")
            client.OnDocEnd = fail;
        else if (name == "LocationChange")
            client.OnLocationChange = fail;
        else
            client.OnRequestDone = [fail](THttpCli* s, THttpRequest, std::uint16_t) { fail(s); };
        client.URL = url(server.port(), "/a");
        try {
            client.Get();
            ADD_FAILURE() << "the handler's exception was lost";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "handler of " + name);
        }
        // The request ran to its end, and the client takes the next one.
        EXPECT_EQ(client.State(), httpReady);
        EXPECT_EQ(client.StatusCode(), 200);
        EXPECT_EQ(server.accepted(), 2);
        ScriptedPeer next;
        answer(next, "HTTP/1.0 200 OK\r\n\r\n").start();
        client.OnDocEnd = nullptr;
        client.OnLocationChange = nullptr;
        client.OnRequestDone = nullptr;
        client.URL = url(next.port(), "/");
        EXPECT_NO_THROW(client.Get());
    }
}

TEST_F(HttpClient, HandlerRaisingBeforeTheConnectEndsTheRequest)
{
    answer(peer, "HTTP/1.0 200 OK\r\n\r\n").start();
    cli.OnStateChange = [](THttpCli* sender) {
        if (sender->State() == httpDnsLookupDone)
            throw std::runtime_error("no connect today");
    };
    EXPECT_THROW(get(), std::runtime_error);
    EXPECT_EQ(cli.State(), httpReady);
    EXPECT_EQ(cli.StatusCode(), 404);
    EXPECT_EQ(cli.ReasonPhrase(), "no connect today");
}

TEST_F(HttpClient, DiagnosticsTellWhatHappenedOnlyWhenSwitchedOn)
{
    // A person finding out why a crawl stalls switches the categories on with
    // QT_LOGGING_RULES; without a rule they say nothing.
    ScriptedPeer relocating; // for the three rows that ask it
    for (int i = 0; i < 3; ++i) {
        answer(relocating, "HTTP/1.0 302 Found\r\nLocation: /new\r\n\r\n");
        answer(relocating, "HTTP/1.0 200 OK\r\n\r\nnew");
    }
    relocating.start();
    ScriptedPeer silent;
    silent.readUntil("\r\n\r\n").silent(15000).start();
    const std::uint16_t refused = refusedPort();
    const std::string at = "127.0.0.1:" + std::to_string(relocating.port());
    const std::string refusedAt = "127.0.0.1:" + std::to_string(refused);
    const struct
    {
        const char* name;
        std::string rules;
        std::string url;
        std::vector<std::string> want;
    } rows[] {
        { "no rule", "", url(relocating.port(), "/old"), {} },
        { "client, relocated", "skelvo.http.debug=true", url(relocating.port(), "/old"),
            { "skelvo.http: request: GET /old HTTP/1.0", "skelvo.http: status: HTTP/1.0 302 Found",
                "skelvo.http: relocation to /new", "skelvo.http: request: GET /new HTTP/1.0",
                "skelvo.http: status: HTTP/1.0 200 OK" } },
        { "socket, relocated", "skelvo.socket.debug=true", url(relocating.port(), "/old"),
            { "skelvo.socket: connecting to " + at, "skelvo.socket: connected",
                "skelvo.socket: closing", "skelvo.socket: connecting to " + at,
                "skelvo.socket: connected", "skelvo.socket: closed by the peer (error 0)",
                "skelvo.socket: closing" } },
        { "client, idle bound", "skelvo.http.debug=true", url(silent.port(), "/"),
            { "skelvo.http: request: GET / HTTP/1.0", "skelvo.http: idle time bound reached",
                "skelvo.http: request ended at once: Timed out" } },
        { "socket, refused", "skelvo.socket.debug=true", url(refused, "/"),
            { "skelvo.socket: connecting to " + refusedAt,
                "skelvo.socket: connect failed: Connection refused (error 10061)",
                "skelvo.socket: closing" } },
    };
    const std::regex handle("socket [0-9]+: ");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.rules.empty() && std::getenv("QT_LOGGING_RULES") != nullptr)
            continue; // the environment's rules would switch them on
        std::vector<std::string> lines;
        {
            const TLogCapture capture(row.rules);
            cli.IdleTimeout = 500ms;
            cli.URL = row.url;
            cli.Get();
            lines = capture.lines();
        }
        for (std::string& line : lines)
            line = std::regex_replace(line, handle, "");
        EXPECT_EQ(lines, row.want);
    }
}

} // namespace
