#include "net/http/UrlRoutines.h"

#include <gtest/gtest.h>

namespace {

struct SplitRow
{
    const char* url;
    TUrlParts want; // scheme, user, password, host, port, path
};

const SplitRow SplitRows[] = {
    { "", {} },
    { "http://host1", { "http", "", "", "host1", "", "" } },
    { "http://host1/", { "http", "", "", "host1", "", "/" } },
    { "http://host1/dir/", { "http", "", "", "host1", "", "/dir/" } },
    { "http://host1/a/b.html?x=1#frag", { "http", "", "", "host1", "", "/a/b.html?x=1#frag" } },
    { "http://host1:8080/x", { "http", "", "", "host1", "8080", "/x" } },
    { "http://joe:secret@host1:8080/x", { "http", "joe", "secret", "host1", "8080", "/x" } },
    { "http://joe@host1/x", { "http", "joe", "", "host1", "", "/x" } },
    { "http://joe:se:cr@host1/x", { "http", "joe", "se:cr", "host1", "", "/x" } },
    { "http://a@b@host1:81/", { "http", "a@b", "", "host1", "81", "/" } },
    { "https://host1/x", { "https", "", "", "host1", "", "/x" } },
    { "ftp://h/x://y", { "ftp", "", "", "h", "", "/x://y" } },
    { "host1:8080", { "", "", "", "host1", "8080", "" } },
    { "proxy1:3128", { "", "", "", "proxy1", "3128", "" } },
    { "proxy1", { "", "", "", "proxy1", "", "" } },
    { "host1/a:b", { "", "", "", "host1", "", "/a:b" } },
    { "b.html", { "", "", "", "b.html", "", "" } },
    { "/img/a.gif", { "http", "", "", "", "", "/img/a.gif" } },
    { "/", { "http", "", "", "", "", "" } },
    { "//host2/x", { "http", "", "", "", "", "/host2/x" } },
    { "http:/x", { "http", "", "", "", "", "/x" } },
    { "HTTP:/x", { "http", "", "", "", "", "/x" } },
    { "http:", { "http", "", "", "", "", "" } },
    { "http:x", { "http", "", "", "", "", "" } },
    { "http:/", { "http", "", "", "", "", "" } },
    { "mailto:joe@example.org", { "mailto", "joe", "", "example.org", "", "" } },
    { "MailTo:joe@example.org", { "mailto", "joe", "", "example.org", "", "" } },
    { "user@host1", { "", "user", "", "host1", "", "" } },
    { "u:p@host1", { "", "u", "p", "host1", "", "" } },
    { ":81", { "", "", "", "", "81", "" } },
};

TEST(UrlRoutines, SplitUrlFollowsTheClientsRules)
{
    for (const auto& row : SplitRows) {
        SCOPED_TRACE(row.url);
        const TUrlParts got = SplitUrl(row.url);
        EXPECT_EQ(got.Scheme, row.want.Scheme);
        EXPECT_EQ(got.User, row.want.User);
        EXPECT_EQ(got.Password, row.want.Password);
        EXPECT_EQ(got.Host, row.want.Host);
        EXPECT_EQ(got.Port, row.want.Port);
        EXPECT_EQ(got.Path, row.want.Path);
    }
}

TEST(UrlRoutines, EncodeBase64PadsToFourCharacters)
{
    const std::pair<std::string, std::string> rows[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { "user:pass", "dXNlcjpwYXNz" },
        { std::string("\xff\xfe\x00", 3), "//4A" },
        { "Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ==" },
    };
    for (const auto& [in, want] : rows)
        EXPECT_EQ(EncodeBase64(in), want) << in;
    // A long input stays on one line.
    EXPECT_EQ(EncodeBase64(std::string(300, 'a')).find('\n'), std::string::npos);
}

TEST(UrlRoutines, HttpDateTextUsesFixedEnglishNames)
{
    struct Row
    {
        TDateTime d;
        const char* want;
    };
    const Row rows[] = {
        { EncodeDateTime(2026, 12, 7, 4, 5, 6), "Mon, 07 Dec 2026 04:05:06" },
        { EncodeDateTime(2026, 12, 13, 23, 59, 59), "Sun, 13 Dec 2026 23:59:59" },
        { EncodeDateTime(2000, 2, 29, 0, 0, 0), "Tue, 29 Feb 2000 00:00:00" },
        { EncodeDateTime(1999, 1, 2, 12, 0, 0), "Sat, 02 Jan 1999 12:00:00" },
        { 1.0, "Sun, 31 Dec 1899 00:00:00" },
        { 2.75, "Mon, 01 Jan 1900 18:00:00" },
        // Fractions of a second are dropped, not rounded up.
        { EncodeDateTime(2026, 12, 7, 4, 5, 6) + 0.9 / 86400.0, "Mon, 07 Dec 2026 04:05:06" },
        // Before the epoch the fraction's size is the time of day.
        { -1.25, "Fri, 29 Dec 1899 06:00:00" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(HttpDateText(row.d), row.want) << row.d;
}

TEST(UrlRoutines, ReplaceExtChangesOnlyTheLastExtension)
{
    const std::tuple<std::string, std::string, std::string> rows[] = {
        { "prog.exe", "htm", "prog.htm" },
        { "prog", "htm", "prog.htm" },
        { "a.b.exe", "htm", "a.b.htm" },
        { "prog.", "htm", "prog.htm" },
        { ".exe", "htm", ".htm" },
        { "", "htm", ".htm" },
    };
    for (const auto& [name, ext, want] : rows)
        EXPECT_EQ(ReplaceExt(name, ext), want) << name;
}

} // namespace
