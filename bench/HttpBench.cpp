// Costs of the HTTP client: its pure routines, and a whole GET of a body
// from a scripted peer on 127.0.0.1.
#include "net/http/HttpHeaderLine.h"
#include "net/http/HttpProt.h"
#include "net/http/HttpRcvBuffer.h"
#include "net/http/HttpRequestHeader.h"
#include "net/http/UrlRoutines.h"
#include "tests/support/ScriptedPeer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

void BM_SplitUrl(benchmark::State& state)
{
    const std::string urls[] = { "http://joe:secret@www.example.org:8080/a/b/c.html?x=1#f",
        "/img/a.gif", "b.html", "proxy1:3128", "http://host1" };
    for (auto _ : state)
        for (const auto& url : urls)
            benchmark::DoNotOptimize(SplitUrl(url));
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_SplitUrl);

// A typical response head, line by line, from the receive buffer.
void BM_ResponseHead(benchmark::State& state)
{
    const std::string head = "HTTP/1.1 200 OK\r\nDate: Mon, 07 Dec 2026 04:05:06 GMT\r\n"
                             "Server: test\r\nLast-Modified: Sun, 06 Dec 2026 10:00:00 GMT\r\n"
                             "Content-Type: text/html; charset=utf-8\r\nContent-Length: 5120\r\n"
                             "Connection: close\r\nCache-Control: max-age=60\r\n\r\n";
    THttpRcvBuffer buf;
    std::string line;
    for (auto _ : state) {
        std::memcpy(buf.WritePos(), head.data(), head.size());
        buf.Commit(static_cast<int>(head.size()));
        while (buf.TakeLine(line))
            if (!line.empty())
                benchmark::DoNotOptimize(ParseHeaderLine(line));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(head.size()));
}
BENCHMARK(BM_ResponseHead);

void BM_RequestLines(benchmark::State& state)
{
    THttpRequestFields f;
    f.Method = "GET";
    f.RequestPath = "/a/b/c.html";
    f.Agent = "Skelvo/1.5";
    f.TargetHost = "www.example.org";
    f.Username = "user";
    f.Password = "pass";
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildRequestLines(f));
}
BENCHMARK(BM_RequestLines);

// A whole synchronous GET of a body of range(0) bytes (peer start-up excluded).
void BM_GetLoopback(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "skelvo_bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    const std::string response
        = "HTTP/1.0 200 OK\r\n\r\n" + std::string(static_cast<size_t>(state.range(0)), 'b');
    THttpCli cli;
    for (auto _ : state) {
        state.PauseTiming();
        std::ostringstream body;
        cli.RcvdStream = &body;
        ScriptedPeer peer;
        peer.readUntil("\r\n\r\n").send(response).close();
        peer.start();
        cli.URL = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
        state.ResumeTiming();
        cli.Get();
        if (cli.RcvdCount() != state.range(0))
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetLoopback)->Arg(64 * 1024)->Arg(10 * 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace
