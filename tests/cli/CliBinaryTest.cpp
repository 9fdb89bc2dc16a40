#include "CliTestSupport.h"

#include "engine/ExchangeColumns.h"

#include <sys/wait.h>

using namespace quorvel;
using namespace quorvel::testing;

namespace {

// Runs the built quorvel-cli through the shell, standard input from stdinPath (empty: none).
CliResult runBinary(const TempDir &dir, const std::vector<std::string> &args,
                    const std::string &stdinPath = {})
{
    std::string command = shellQuote(QUORVEL_CLI_PATH);
    for (const std::string &arg : args) {
        command += ' ';
        command += shellQuote(arg);
    }
    command += " < " + shellQuote(stdinPath.empty() ? "/dev/null" : stdinPath);
    command += " > " + shellQuote(dir / ".stdout") + " 2> " + shellQuote(dir / ".stderr");
    const int raw = std::system(command.c_str());
    CliResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFile(dir / ".stdout");
    result.err = readFile(dir / ".stderr");
    fs::remove(dir / ".stdout");
    fs::remove(dir / ".stderr");
    return result;
}

TEST(CliBinary, StandardInputToStandardOutput)
{
    TempDir dir;
    const std::string piped = dir.file("piped", "a,b,c\r\n\nd,e\r");
    const std::string listed = dir.file("listed.csv", "1,2,3");
    const CliResult result = runBinary(dir, {"-d", "comma", "-p", "1:3", "-", listed}, piped);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "c,b,a\r\n\r\nd,e");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir / "listed_Swap.csv"), "3,2,1");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"listed.csv", "listed_Swap.csv", "piped"}));
}

TEST(CliBinary, LargeStandardInputMatchesTheFileRun)
{
    // Several megabytes, so the bytes cross many read and write blocks.
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < (std::size_t(9) << 20); ++i)
        text += std::to_string(i) + "\tname" + std::to_string(i % 97) + "\t\t" +
                std::to_string(i * 7) + (i % 5 ? "\n" : "\r\n");
    const std::string input = dir.file("big.tsv", text);
    const CliResult result =
        runBinary(dir, {"-q", "-d", "tab", "-p", "1:4", "-p", "2:3", "-"}, input);
    ASSERT_EQ(result.status, 0) << result.err;

    SwapOptions options(SwapMode::Pairs);
    options.delimiter = "\t";
    options.pairs = {{"1", "4"}, {"2", "3"}};
    ExchangeColumns(input, dir / "reference", options);
    EXPECT_TRUE(result.out == readFile(dir / "reference"));
}

TEST(CliBinary, ExitStatusAndMessages)
{
    TempDir dir;
    const std::string present = dir.file("present.txt", "x y");
    const std::string missing = dir / "missing.txt";

    const CliResult done = runBinary(dir, {"-p", "1:2", present});
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.out + done.err, "");

    const CliResult failed = runBinary(dir, {"-p", "1:2", missing, present});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.rfind("quorvel-cli: " + missing + ": ", 0), 0u) << failed.err;
    EXPECT_EQ(lineCount(failed.err), 1u);

    const CliResult usage = runBinary(dir, {"--pair", "12", present});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "quorvel-cli: --pair expects X:Y (two column numbers), got '12'\n"
                         "Try 'quorvel-cli --help'.\n");

    const CliResult help = runBinary(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quorvel-cli [options] FILE...\n", 0), 0u);
    EXPECT_EQ(help.err, "");

    const CliResult version = runBinary(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quorvel-cli ") + QUORVEL_VERSION + "\n");

    EXPECT_EQ(readFile(present), "x y");
    EXPECT_EQ(readFile(dir / "present_Swap.txt"), "y x");
}

} // namespace
