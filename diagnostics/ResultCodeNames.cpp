#include "diagnostics/ResultCodeNames.h"

#include "ResultCodeTables.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

using namespace diagnostics;

const FacilityRow* findFacility(std::uint32_t field) noexcept {
    for (const FacilityRow& row : facilities)
        if (row.field == field)
            return &row;
    return nullptr;
}

std::string_view findName(std::span<const ResultCodeName> names, std::uint32_t code) noexcept {
    for (const ResultCodeName& row : names)
        if (row.value == code)
            return row.name;
    return {};
}

// Interface codes are named within their family; an unnamed code of a known
// family still tells the reader which family raised it.
std::string_view nameInterfaceCode(std::uint32_t code) noexcept {
    const std::uint32_t high = code & 0xFFFF0000u;
    if (high != 0x80040000u && high != 0x00040000u)
        return {};
    const std::uint32_t low = code & 0xFFFFu;
    for (const InterfaceFamilyRow& family : interfaceFamilies) {
        if (low < family.first || low > family.last)
            continue;
        const std::string_view name = findName(family.names, code);
        return name.empty() ? family.label : name;
    }
    return {};
}

// Copies at most `room` - 1 characters and a NUL; returns the characters copied.
std::size_t copyCut(std::string_view text, char* destination, std::size_t room) noexcept {
    const std::size_t length = std::min(text.size(), room - 1);
    std::copy_n(text.data(), length, destination);
    destination[length] = '\0';
    return length;
}

} // namespace

void diagnostics::nameResultCode(HRESULT hr, std::size_t nameBufferSize, char* nameBuffer) noexcept {
    // The contract asks for 19 bytes or more; anything smaller is still
    // written within bounds rather than trusted.
    if (nameBuffer == nullptr || nameBufferSize == 0)
        return;
    nameBuffer[0] = '\0';
    if (nameBufferSize < 2)
        return;
    nameBuffer[1] = '\0';
    // Also when the facility has no row: callers may rely on a terminated last byte.
    nameBuffer[nameBufferSize - 1] = '\0';

    const auto code = static_cast<std::uint32_t>(hr);
    const FacilityRow* facility = findFacility((code >> 16) & 0x1FFFu);
    if (facility == nullptr)
        return;

    const std::size_t labelLength = copyCut(facility->label, nameBuffer, nameBufferSize);
    nameBuffer[nameBufferSize - 1] = '\0';

    const std::size_t nameOffset = labelLength + 1;
    if (nameOffset >= nameBufferSize)
        return;
    const std::string_view name = facility->field == interfaceFacility
                                      ? nameInterfaceCode(code)
                                      : findName(facility->names, code);
    copyCut(name, nameBuffer + nameOffset, nameBufferSize - nameOffset);
    nameBuffer[nameBufferSize - 1] = '\0';
}
