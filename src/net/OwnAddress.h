// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// This computer's address as a colleague would type it: the IPv4 address of the
// interface that carries the default route, else the first address that is not a
// loopback one, else the loopback address. Addresses are in network byte order.

// One IPv4 route, as the kernel's route table lists it.
struct Ipv4Route {
    std::string interfaceName;
    std::uint32_t destination = 0;
    std::uint32_t mask = 0;
    unsigned flags = 0;  // RTF_UP is 1
    int metric = 0;
};

// One IPv4 address of an interface.
struct InterfaceAddress {
    std::string interfaceName;
    std::uint32_t address = 0;
    bool up = false;
    bool loopback = false;
};

// The routes of a route table in the kernel's text form (/proc/net/route); lines that do
// not parse are left out.
std::vector<Ipv4Route> ParseRouteTable(std::string_view text);

// The address to show, chosen from the routes and the interfaces' addresses.
std::uint32_t ChooseOwnAddress(const std::vector<Ipv4Route>& routes,
                               const std::vector<InterfaceAddress>& addresses);

// The same for this computer, in dotted form.
std::string OwnAddress();
