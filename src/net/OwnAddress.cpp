// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/OwnAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <QFile>
#include <charconv>
#include <optional>

namespace {

constexpr unsigned kRouteUp = 0x1;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

template <class T>
std::optional<T> Number(std::string_view text, int base) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<Ipv4Route> ParseRouteTable(std::string_view text) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the addresses are the
    // bytes of network order printed as one hexadecimal number of the host's order.
    std::vector<Ipv4Route> routes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> f = Fields(text.substr(pos, end - pos));
        pos = end + 1;
        if (f.size() < 8) continue;
        const auto destination = Number<std::uint32_t>(f[1], 16);
        const auto flags = Number<unsigned>(f[3], 16);
        const auto metric = Number<int>(f[6], 10);
        const auto mask = Number<std::uint32_t>(f[7], 16);
        if (!destination || !flags || !metric || !mask) continue;  // the heading, or junk
        routes.push_back({std::string(f[0]), *destination, *mask, *flags, *metric});
    }
    return routes;
}

std::uint32_t ChooseOwnAddress(const std::vector<Ipv4Route>& routes,
                               const std::vector<InterfaceAddress>& addresses) {
    auto usable = [](const InterfaceAddress& a) {
        const bool loopbackRange = (ntohl(a.address) >> 24) == 127;
        return a.up && !a.loopback && !loopbackRange && a.address != 0;
    };
    const Ipv4Route* best = nullptr;
    for (const Ipv4Route& r : routes) {
        const bool isDefault = r.destination == 0 && r.mask == 0 && (r.flags & kRouteUp);
        if (!isDefault || (best && best->metric <= r.metric)) continue;
        bool hasAddress = false;
        for (const InterfaceAddress& a : addresses)
            hasAddress = hasAddress || (usable(a) && a.interfaceName == r.interfaceName);
        if (hasAddress) best = &r;
    }
    if (best) {
        for (const InterfaceAddress& a : addresses)
            if (usable(a) && a.interfaceName == best->interfaceName) return a.address;
    }
    for (const InterfaceAddress& a : addresses)
        if (usable(a)) return a.address;
    return htonl(INADDR_LOOPBACK);
}

std::string OwnAddress() {
    std::vector<Ipv4Route> routes;
    QFile table(QStringLiteral("/proc/net/route"));
    if (table.open(QIODevice::ReadOnly)) routes = ParseRouteTable(table.readAll().toStdString());
    std::vector<InterfaceAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            InterfaceAddress a;
            a.interfaceName = i->ifa_name ? i->ifa_name : "";
            a.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
            a.up = (i->ifa_flags & IFF_UP) != 0;
            a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
            addresses.push_back(a);
        }
        freeifaddrs(list);
    }
    in_addr chosen{};
    chosen.s_addr = ChooseOwnAddress(routes, addresses);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &chosen, text, sizeof text);
    return text;
}
