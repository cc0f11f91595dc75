/*
 * Reads the simulator's command line into an Options value and supplies its usage text. Options
 * are handled left to right, and each option that takes a value consumes the next argument. Every
 * bad value, missing value or unknown option throws std::invalid_argument with a message naming
 * the option. Hosts are limited to loopback addresses, checked by IsLoopbackHost.
 */
#include "Options.h"

#include <arpa/inet.h>
#include <stdexcept>

namespace tav::sim {

namespace {

int PortValue(const std::string& text, const std::string& name) {
    std::size_t used = 0;
    int value = -1;
    try {
        // stoi skips leading whitespace and stops at the first non-digit. The used count then
        // rejects trailing text, for example "80x" with 2 of 3 characters used.
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < 0 || value > 65535)
        throw std::invalid_argument(name + " must be a port number from 0 to 65535");
    return value;
}

} // namespace

bool IsLoopbackHost(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    // Host names are not resolved, so any name that is not a literal address is refused.
    return false;
}

std::string UsageText() {
    return "usage: tav-simulator [options]\n"
           "  --dir DIR               folder for certificates and data (created; reused on the next start)\n"
           "  --host ADDR             loopback address to bind (default 127.0.0.1)\n"
           "  --port N                HTTPS port, 0 picks a free one (default 0)\n"
           "  --notice-http-port N    also serve the notice document over plain HTTP (0 picks a free port)\n"
           "  --accounts FILE         account data file (default: simulator-accounts.json beside the "
           "program)\n"
           "  --demo                  generate a busy evening of orders for the demo account\n"
           "  --rate N                demo orders per minute, 0.1 to 60 (default 2)\n"
           "  --seed N                fixed random seed for the demo's orders\n"
           "  --write-pref-ini FILE   point a desk's Pref.ini ([Network Setting]) at this simulator\n"
           "The first line on standard output is one JSON object with the port, the control token,\n"
           "the CA file and the service addresses.\n";
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the value it returns, so the loop does not read that value again as an
        // option. It throws when the option is the last argument.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--dir") {
            options.Folder = value();
        } else if (arg == "--host") {
            options.Host = value();
            if (options.Host == "localhost")
                options.Host = "127.0.0.1";
            if (!IsLoopbackHost(options.Host))
                throw std::invalid_argument("--host must be a loopback address (127.0.0.0/8 or ::1)");
        } else if (arg == "--port") {
            options.Port = PortValue(value(), arg);
        } else if (arg == "--notice-http-port") {
            options.NoticeHttpPort = PortValue(value(), arg);
        } else if (arg == "--accounts") {
            options.AccountsFile = value();
        } else if (arg == "--demo") {
            options.Demo = true;
        } else if (arg == "--rate") {
            const std::string text = value();
            try {
                options.Rate = std::stod(text);
            } catch (const std::exception&) {
                // A parse failure is turned into -1 so that it fails the range check below with
                // the same message.
                options.Rate = -1;
            }
            // The condition is written negated so that a NaN value, which fails both comparisons,
            // is rejected too.
            if (!(options.Rate >= 0.1 && options.Rate <= 60))
                throw std::invalid_argument("--rate must be 0.1 to 60 orders per minute");
        } else if (arg == "--write-pref-ini") {
            options.PrefIni = value();
        } else if (arg == "--seed") {
            const std::string text = value();
            try {
                options.Seed = std::stoull(text);
            } catch (const std::exception&) {
                throw std::invalid_argument("--seed must be a whole number");
            }
        } else {
            throw std::invalid_argument("unknown option " + arg);
        }
    }
    // Options not given keep their defaults from Options.
    return options;
}

} // namespace tav::sim
