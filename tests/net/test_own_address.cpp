// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "net/OwnAddress.h"

namespace {

std::uint32_t A(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

std::string Dotted(std::uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

TEST(OwnAddress, TheKernelsRouteTableIsRead) {
    // As /proc/net/route lists it on a little-endian machine: eth0's default route via
    // 192.168.0.1, its own network, and a line that is not a route.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "garbage\n";
    const std::vector<Ipv4Route> routes = ParseRouteTable(table);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].interfaceName, "eth0");
    EXPECT_EQ(routes[0].destination, 0u);
    EXPECT_EQ(routes[0].mask, 0u);
    EXPECT_EQ(routes[0].flags, 3u);
    EXPECT_EQ(routes[0].metric, 100);
    EXPECT_EQ(routes[1].destination, A("192.168.0.0"));
    EXPECT_EQ(routes[1].mask, A("255.255.255.0"));
}

TEST(OwnAddress, TheDefaultRoutesInterfaceElseTheFirstThatIsNotLoopback) {
    const InterfaceAddress lo{"lo", A("127.0.0.1"), true, true};
    const InterfaceAddress hosts{"lo", A("127.0.1.1"), true, true};
    const InterfaceAddress docker{"docker0", A("172.17.0.1"), true, false};
    const InterfaceAddress eth{"eth0", A("192.168.0.7"), true, false};
    const InterfaceAddress ethDown{"eth0", A("192.168.0.7"), false, false};
    const InterfaceAddress wlan{"wlan0", A("10.0.0.5"), true, false};
    const Ipv4Route viaEth{"eth0", 0, 0, 3, 100};
    const Ipv4Route viaWlan{"wlan0", 0, 0, 3, 600};
    const Ipv4Route viaWlanBetter{"wlan0", 0, 0, 3, 50};
    const Ipv4Route viaEthNotUp{"eth0", 0, 0, 0, 100};
    const Ipv4Route ethNetwork{"eth0", A("192.168.0.0"), A("255.255.255.0"), 1, 100};
    const struct {
        const char* what;
        std::vector<Ipv4Route> routes;
        std::vector<InterfaceAddress> addresses;
        const char* chosen;
    } cases[] = {
        {"default route", {ethNetwork, viaEth}, {lo, hosts, docker, eth}, "192.168.0.7"},
        {"lowest metric of two", {viaEth, viaWlan}, {lo, eth, wlan}, "192.168.0.7"},
        {"lowest metric listed last", {viaEth, viaWlanBetter}, {lo, eth, wlan}, "10.0.0.5"},
        {"no default route", {ethNetwork}, {lo, hosts, docker, eth}, "172.17.0.1"},
        {"route not up", {viaEthNotUp}, {lo, wlan, eth}, "10.0.0.5"},
        {"its interface is down", {viaEth}, {lo, ethDown, wlan}, "10.0.0.5"},
        {"only loopback", {}, {lo, hosts}, "127.0.0.1"},
        {"nothing at all", {}, {}, "127.0.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dotted(ChooseOwnAddress(c.routes, c.addresses)), c.chosen) << c.what;
}
