// Constant tables behind nameResultCode: facility labels, the symbolic names
// of a fixed set of result codes, and the interface facility's code families.
// Private to ResultCodeNames.cpp.
#ifndef TESSMARK_DIAGNOSTICS_RESULTCODETABLES_H
#define TESSMARK_DIAGNOSTICS_RESULTCODETABLES_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace diagnostics {

/// One result code and its symbolic name.
struct ResultCodeName {
    // The whole 32-bit code, severity and facility bits included, since findName compares all of
    // it. MK_S_ME (0x000401E4) and MK_E_SYNTAX (0x800401E4) differ in the top bit alone, so the
    // low 16 bits wouldn't tell them apart.
    std::uint32_t value;
    // Views a string literal, so nothing is owned or freed. It must not be empty: findName returns
    // an empty view for a code it doesn't find, and nameInterfaceCode then falls back to the
    // family label.
    std::string_view name;
};

/// A facility field value, its label and the names of its codes.
struct FacilityRow {
    // The facility number from bits 16 to 28 of a code, already shifted down. findFacility stops
    // at the first row with an equal field, so a second row for the same number would never be
    // reached.
    std::uint32_t field;
    // Goes into the caller's buffer ahead of the name, even when the code has no name. Rows may
    // share a label, as fields 0 and 7 do; the checks below then accept the codes of either field
    // in both.
    std::string_view label;
    // Views an array with static storage, so copying a row copies no names. It is empty in the
    // interface facility's row, where nameResultCode calls nameInterfaceCode instead of searching
    // here.
    std::span<const ResultCodeName> names;
};

/// A range of an interface-facility code's low 16 bits: one family of codes.
struct InterfaceFamilyRow {
    // The lowest low half that belongs to the family, itself included. Severity plays no part in
    // the choice: 0x00040140 and 0x80040140 both have low bits 0x0140 and land in VIEW.
    std::uint16_t first;
    // Inclusive as well: nameInterfaceCode passes over a family only when the low bits are above
    // this. With DATA ending at 0x013F, 0x8004013F is still DATA and 0x80040140 goes on to VIEW.
    std::uint16_t last;
    // Stands in for the name when the range fits but no row matches: 0x80040135 has no entry in
    // dataNames, so the name given is DATA. An empty label would look the same as a code outside
    // every family.
    std::string_view label;
    // Holds full codes, not offsets from the range's start, with success and error codes side by
    // side. It may be empty, and then each code in the range shows the label.
    std::span<const ResultCodeName> names;
};

/// Control errors are FACILITY_CONTROL codes numbered in decimal.
constexpr std::uint32_t controlCode(std::uint32_t number) {
    // The decimal number becomes the low 16 bits: 380 is 0x17C, which gives 0x800A017C. Numbers
    // must stay at or below 65535; 65536 would carry into the facility field and turn 10 into 11.
    return 0x800A0000u + number;
}

// FACILITY_NULL, shared with FACILITY_WIN32: of the system error codes only
// the four general ones have names.
inline constexpr ResultCodeName nullNames[] = {
    {0x00000000, "S_OK"},
    {0x00000001, "S_FALSE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x80004006, "CO_E_INIT_TLS"},
    {0x80004007, "CO_E_INIT_SHARED_ALLOCATOR"},
    {0x80004008, "CO_E_INIT_MEMORY_ALLOCATOR"},
    {0x80004009, "CO_E_INIT_CLASS_CACHE"},
    {0x8000400A, "CO_E_INIT_RPC_CHANNEL"},
    {0x8000400B, "CO_E_INIT_TLS_SET_CHANNEL_CONTROL"},
    {0x8000400C, "CO_E_INIT_TLS_CHANNEL_CONTROL"},
    {0x8000400D, "CO_E_INIT_UNACCEPTED_USER_ALLOCATOR"},
    {0x8000400E, "CO_E_INIT_SCM_MUTEX_EXISTS"},
    {0x8000400F, "CO_E_INIT_SCM_FILE_MAPPING_EXISTS"},
    {0x80004010, "CO_E_INIT_SCM_MAP_VIEW_OF_FILE"},
    {0x80004011, "CO_E_INIT_SCM_EXEC_FAILURE"},
    {0x80004012, "CO_E_INIT_ONLY_SINGLE_THREADED"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
};

// FACILITY_RPC.
inline constexpr ResultCodeName rpcNames[] = {
    {0x80010001, "RPC_E_CALL_REJECTED"},
    {0x80010002, "RPC_E_CALL_CANCELED"},
    {0x80010003, "RPC_E_CANTPOST_INSENDCALL"},
    {0x80010004, "RPC_E_CANTCALLOUT_INASYNCCALL"},
    {0x80010005, "RPC_E_CANTCALLOUT_INEXTERNALCALL"},
    {0x80010006, "RPC_E_CONNECTION_TERMINATED"},
    {0x80010007, "RPC_E_SERVER_DIED"},
    {0x80010008, "RPC_E_CLIENT_DIED"},
    {0x80010009, "RPC_E_INVALID_DATAPACKET"},
    {0x8001000A, "RPC_E_CANTTRANSMIT_CALL"},
    {0x8001000B, "RPC_E_CLIENT_CANTMARSHAL_DATA"},
    {0x8001000C, "RPC_E_CLIENT_CANTUNMARSHAL_DATA"},
    {0x8001000D, "RPC_E_SERVER_CANTMARSHAL_DATA"},
    {0x8001000E, "RPC_E_SERVER_CANTUNMARSHAL_DATA"},
    {0x8001000F, "RPC_E_INVALID_DATA"},
    {0x80010010, "RPC_E_INVALID_PARAMETER"},
    {0x80010011, "RPC_E_CANTCALLOUT_AGAIN"},
    {0x80010012, "RPC_E_SERVER_DIED_DNE"},
    {0x80010100, "RPC_E_SYS_CALL_FAILED"},
    {0x80010101, "RPC_E_OUT_OF_RESOURCES"},
    {0x80010102, "RPC_E_ATTEMPTED_MULTITHREAD"},
    {0x80010103, "RPC_E_NOT_REGISTERED"},
    {0x80010104, "RPC_E_FAULT"},
    {0x80010105, "RPC_E_SERVERFAULT"},
    {0x80010106, "RPC_E_CHANGED_MODE"},
    {0x80010107, "RPC_E_INVALIDMETHOD"},
    {0x80010108, "RPC_E_DISCONNECTED"},
    {0x80010109, "RPC_E_RETRY"},
    {0x8001010A, "RPC_E_SERVERCALL_RETRYLATER"},
    {0x8001010B, "RPC_E_SERVERCALL_REJECTED"},
    {0x8001010C, "RPC_E_INVALID_CALLDATA"},
    {0x8001010D, "RPC_E_CANTCALLOUT_ININPUTSYNCCALL"},
    {0x8001010E, "RPC_E_WRONG_THREAD"},
    {0x8001010F, "RPC_E_THREAD_NOT_INIT"},
    {0x8001FFFF, "RPC_E_UNEXPECTED"},
};

// FACILITY_DISPATCH: dispatch and type-library codes.
inline constexpr ResultCodeName dispatchNames[] = {
    {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
    {0x80020003, "DISP_E_MEMBERNOTFOUND"},
    {0x80020004, "DISP_E_PARAMNOTFOUND"},
    {0x80020005, "DISP_E_TYPEMISMATCH"},
    {0x80020006, "DISP_E_UNKNOWNNAME"},
    {0x80020007, "DISP_E_NONAMEDARGS"},
    {0x80020008, "DISP_E_BADVARTYPE"},
    {0x80020009, "DISP_E_EXCEPTION"},
    {0x8002000A, "DISP_E_OVERFLOW"},
    {0x8002000B, "DISP_E_BADINDEX"},
    {0x8002000C, "DISP_E_UNKNOWNLCID"},
    {0x8002000D, "DISP_E_ARRAYISLOCKED"},
    {0x8002000E, "DISP_E_BADPARAMCOUNT"},
    {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
    {0x80020010, "DISP_E_BADCALLEE"},
    {0x80020011, "DISP_E_NOTACOLLECTION"},
    {0x80028016, "TYPE_E_BUFFERTOOSMALL"},
    {0x80028018, "TYPE_E_INVDATAREAD"},
    {0x80028019, "TYPE_E_UNSUPFORMAT"},
    {0x8002801C, "TYPE_E_REGISTRYACCESS"},
    {0x8002801D, "TYPE_E_LIBNOTREGISTERED"},
    {0x80028027, "TYPE_E_UNDEFINEDTYPE"},
    {0x80028028, "TYPE_E_QUALIFIEDNAMEDISALLOWED"},
    {0x80028029, "TYPE_E_INVALIDSTATE"},
    {0x8002802A, "TYPE_E_WRONGTYPEKIND"},
    {0x8002802B, "TYPE_E_ELEMENTNOTFOUND"},
    {0x8002802C, "TYPE_E_AMBIGUOUSNAME"},
    {0x8002802D, "TYPE_E_NAMECONFLICT"},
    {0x8002802E, "TYPE_E_UNKNOWNLCID"},
    {0x8002802F, "TYPE_E_DLLFUNCTIONNOTFOUND"},
    {0x800288BD, "TYPE_E_BADMODULEKIND"},
    {0x800288C5, "TYPE_E_SIZETOOBIG"},
    {0x800288C6, "TYPE_E_DUPLICATEID"},
    {0x800288CF, "TYPE_E_INVALIDID"},
    {0x80028CA0, "TYPE_E_TYPEMISMATCH"},
    {0x80028CA1, "TYPE_E_OUTOFBOUNDS"},
    {0x80028CA2, "TYPE_E_IOERROR"},
    {0x80028CA3, "TYPE_E_CANTCREATETMPFILE"},
    {0x80029C4A, "TYPE_E_CANTLOADLIBRARY"},
    {0x80029C83, "TYPE_E_INCONSISTENTPROPFUNCS"},
    {0x80029C84, "TYPE_E_CIRCULARTYPE"},
};

// FACILITY_STORAGE: structured-storage codes.
inline constexpr ResultCodeName storageNames[] = {
    {0x00030200, "STG_S_CONVERTED"},
    {0x80030001, "STG_E_INVALIDFUNCTION"},
    {0x80030002, "STG_E_FILENOTFOUND"},
    {0x80030003, "STG_E_PATHNOTFOUND"},
    {0x80030004, "STG_E_TOOMANYOPENFILES"},
    {0x80030005, "STG_E_ACCESSDENIED"},
    {0x80030006, "STG_E_INVALIDHANDLE"},
    {0x80030008, "STG_E_INSUFFICIENTMEMORY"},
    {0x80030009, "STG_E_INVALIDPOINTER"},
    {0x80030012, "STG_E_NOMOREFILES"},
    {0x80030013, "STG_E_DISKISWRITEPROTECTED"},
    {0x80030019, "STG_E_SEEKERROR"},
    {0x8003001D, "STG_E_WRITEFAULT"},
    {0x8003001E, "STG_E_READFAULT"},
    {0x80030020, "STG_E_SHAREVIOLATION"},
    {0x80030021, "STG_E_LOCKVIOLATION"},
    {0x80030050, "STG_E_FILEALREADYEXISTS"},
    {0x80030057, "STG_E_INVALIDPARAMETER"},
    {0x80030070, "STG_E_MEDIUMFULL"},
    {0x800300FA, "STG_E_ABNORMALAPIEXIT"},
    {0x800300FB, "STG_E_INVALIDHEADER"},
    {0x800300FC, "STG_E_INVALIDNAME"},
    {0x800300FD, "STG_E_UNKNOWN"},
    {0x800300FE, "STG_E_UNIMPLEMENTEDFUNCTION"},
    {0x800300FF, "STG_E_INVALIDFLAG"},
    {0x80030100, "STG_E_INUSE"},
    {0x80030101, "STG_E_NOTCURRENT"},
    {0x80030102, "STG_E_REVERTED"},
    {0x80030103, "STG_E_CANTSAVE"},
    {0x80030104, "STG_E_OLDFORMAT"},
    {0x80030105, "STG_E_OLDDLL"},
    {0x80030106, "STG_E_SHAREREQUIRED"},
    {0x80030107, "STG_E_NOTFILEBASEDSTORAGE"},
    {0x80030108, "STG_E_EXTANTMARSHALLINGS"},
};

// FACILITY_WINDOWS: class-activation and memory codes.
inline constexpr ResultCodeName windowsNames[] = {
    {0x80080001, "CO_E_CLASS_CREATE_FAILED"}, {0x80080002, "CO_E_SCM_ERROR"},
    {0x80080003, "CO_E_SCM_RPC_FAILURE"},     {0x80080004, "CO_E_BAD_PATH"},
    {0x80080005, "CO_E_SERVER_EXEC_FAILURE"}, {0x80080006, "CO_E_OBJSRV_RPC_FAILURE"},
    {0x80080007, "MK_E_NO_NORMALIZED"},       {0x80080008, "CO_E_SERVER_STOPPING"},
    {0x80080009, "MEM_E_INVALID_ROOT"},       {0x80080010, "MEM_E_INVALID_LINK"},
    {0x80080011, "MEM_E_INVALID_SIZE"},
};

// FACILITY_CONTROL: control errors, numbered as in the control error list.
inline constexpr ResultCodeName controlNames[] = {
    {controlCode(5), "CTL_E_ILLEGALFUNCTIONCALL"},
    {controlCode(6), "CTL_E_OVERFLOW"},
    {controlCode(7), "CTL_E_OUTOFMEMORY"},
    {controlCode(11), "CTL_E_DIVISIONBYZERO"},
    {controlCode(14), "CTL_E_OUTOFSTRINGSPACE"},
    {controlCode(28), "CTL_E_OUTOFSTACKSPACE"},
    {controlCode(52), "CTL_E_BADFILENAMEORNUMBER"},
    {controlCode(53), "CTL_E_FILENOTFOUND"},
    {controlCode(54), "CTL_E_BADFILEMODE"},
    {controlCode(55), "CTL_E_FILEALREADYOPEN"},
    {controlCode(57), "CTL_E_DEVICEIOERROR"},
    {controlCode(58), "CTL_E_FILEALREADYEXISTS"},
    {controlCode(59), "CTL_E_BADRECORDLENGTH"},
    {controlCode(61), "CTL_E_DISKFULL"},
    {controlCode(63), "CTL_E_BADRECORDNUMBER"},
    {controlCode(64), "CTL_E_BADFILENAME"},
    {controlCode(67), "CTL_E_TOOMANYFILES"},
    {controlCode(68), "CTL_E_DEVICEUNAVAILABLE"},
    {controlCode(70), "CTL_E_PERMISSIONDENIED"},
    {controlCode(71), "CTL_E_DISKNOTREADY"},
    {controlCode(75), "CTL_E_PATHFILEACCESSERROR"},
    {controlCode(76), "CTL_E_PATHNOTFOUND"},
    {controlCode(93), "CTL_E_INVALIDPATTERNSTRING"},
    {controlCode(94), "CTL_E_INVALIDUSEOFNULL"},
    {controlCode(321), "CTL_E_INVALIDFILEFORMAT"},
    {controlCode(380), "CTL_E_INVALIDPROPERTYVALUE"},
    {controlCode(381), "CTL_E_INVALIDPROPERTYARRAYINDEX"},
    {controlCode(382), "CTL_E_SETNOTSUPPORTEDATRUNTIME"},
    {controlCode(383), "CTL_E_SETNOTSUPPORTED"},
    {controlCode(385), "CTL_E_NEEDPROPERTYARRAYINDEX"},
    {controlCode(387), "CTL_E_SETNOTPERMITTED"},
    {controlCode(393), "CTL_E_GETNOTSUPPORTEDATRUNTIME"},
    {controlCode(394), "CTL_E_GETNOTSUPPORTED"},
    {controlCode(422), "CTL_E_PROPERTYNOTFOUND"},
    {controlCode(460), "CTL_E_INVALIDCLIPBOARDFORMAT"},
    {controlCode(481), "CTL_E_INVALIDPICTURE"},
    {controlCode(482), "CTL_E_PRINTERERROR"},
    {controlCode(735), "CTL_E_CANTSAVEFILETOTEMP"},
    {controlCode(744), "CTL_E_SEARCHTEXTNOTFOUND"},
    {controlCode(746), "CTL_E_REPLACEMENTSTOOLONG"},
};

// FACILITY_ITF families, by the code's low 16 bits.

// OLE: the OLE_S_/OLE_E_ codes and the data-view codes.
inline constexpr ResultCodeName oleNames[] = {
    {0x00040000, "OLE_S_USEREG"},
    {0x00040001, "OLE_S_STATIC"},
    {0x00040002, "OLE_S_MAC_CLIPFORMAT"},
    {0x80040000, "OLE_E_OLEVERB"},
    {0x80040001, "OLE_E_ADVF"},
    {0x80040002, "OLE_E_ENUM_NOMORE"},
    {0x80040003, "OLE_E_ADVISENOTSUPPORTED"},
    {0x80040004, "OLE_E_NOCONNECTION"},
    {0x80040005, "OLE_E_NOTRUNNING"},
    {0x80040006, "OLE_E_NOCACHE"},
    {0x80040007, "OLE_E_BLANK"},
    {0x80040008, "OLE_E_CLASSDIFF"},
    {0x80040009, "OLE_E_CANT_GETMONIKER"},
    {0x8004000A, "OLE_E_CANT_BINDTOSOURCE"},
    {0x8004000B, "OLE_E_STATIC"},
    {0x8004000C, "OLE_E_PROMPTSAVECANCELLED"},
    {0x8004000D, "OLE_E_INVALIDRECT"},
    {0x8004000E, "OLE_E_WRONGCOMPOBJ"},
    {0x8004000F, "OLE_E_INVALIDHWND"},
    {0x80040010, "OLE_E_NOT_INPLACEACTIVE"},
    {0x80040011, "OLE_E_CANTCONVERT"},
    {0x80040012, "OLE_E_NOSTORAGE"},
    {0x80040064, "DV_E_FORMATETC"},
    {0x80040065, "DV_E_DVTARGETDEVICE"},
    {0x80040066, "DV_E_STGMEDIUM"},
    {0x80040067, "DV_E_STATDATA"},
    {0x80040068, "DV_E_LINDEX"},
    {0x80040069, "DV_E_TYMED"},
    {0x8004006A, "DV_E_CLIPFORMAT"},
    {0x8004006B, "DV_E_DVASPECT"},
    {0x8004006C, "DV_E_DVTARGETDEVICE_SIZE"},
    {0x8004006D, "DV_E_NOIVIEWOBJECT"},
};

// DRAGDROP: drag-and-drop.
inline constexpr ResultCodeName dragDropNames[] = {
    {0x00040100, "DRAGDROP_S_DROP"},
    {0x00040101, "DRAGDROP_S_CANCEL"},
    {0x00040102, "DRAGDROP_S_USEDEFAULTCURSORS"},
    {0x80040100, "DRAGDROP_E_NOTREGISTERED"},
    {0x80040101, "DRAGDROP_E_ALREADYREGISTERED"},
    {0x80040102, "DRAGDROP_E_INVALIDHWND"},
};

// CLASSFACTORY: class objects.
inline constexpr ResultCodeName classFactoryNames[] = {
    {0x80040110, "CLASS_E_NOAGGREGATION"},
    {0x80040111, "CLASS_E_CLASSNOTAVAILABLE"},
};

// DATA: data objects.
inline constexpr ResultCodeName dataNames[] = {
    {0x00040130, "DATA_S_SAMEFORMATETC"},
};

// VIEW: view objects.
inline constexpr ResultCodeName viewNames[] = {
    {0x00040140, "VIEW_S_ALREADY_FROZEN"},
    {0x80040140, "VIEW_E_DRAW"},
};

// REGDB: class registration.
inline constexpr ResultCodeName regDbNames[] = {
    {0x80040150, "REGDB_E_READREGDB"},   {0x80040151, "REGDB_E_WRITEREGDB"},
    {0x80040152, "REGDB_E_KEYMISSING"},  {0x80040153, "REGDB_E_INVALIDVALUE"},
    {0x80040154, "REGDB_E_CLASSNOTREG"}, {0x80040155, "REGDB_E_IIDNOTREG"},
};

// CACHE: presentation caches.
inline constexpr ResultCodeName cacheNames[] = {
    {0x00040170, "CACHE_S_FORMATETC_NOTSUPPORTED"},
    {0x00040171, "CACHE_S_SAMECACHE"},
    {0x00040172, "CACHE_S_SOMECACHES_NOTUPDATED"},
    {0x80040170, "CACHE_E_NOCACHE_UPDATED"},
};

// OLEOBJ: embedded objects' verbs.
inline constexpr ResultCodeName oleObjNames[] = {
    {0x00040180, "OLEOBJ_S_INVALIDVERB"}, {0x00040181, "OLEOBJ_S_CANNOT_DOVERB_NOW"},
    {0x00040182, "OLEOBJ_S_INVALIDHWND"}, {0x80040180, "OLEOBJ_E_NOVERBS"},
    {0x80040181, "OLEOBJ_E_INVALIDVERB"},
};

// INPLACE: in-place activation.
inline constexpr ResultCodeName inPlaceNames[] = {
    {0x000401A0, "INPLACE_S_TRUNCATED"},
    {0x800401A0, "INPLACE_E_NOTUNDOABLE"},
    {0x800401A1, "INPLACE_E_NOTOOLSPACE"},
};

// CONVERT10: conversion of old-format objects.
inline constexpr ResultCodeName convert10Names[] = {
    {0x000401C0, "CONVERT10_S_NO_PRESENTATION"},
    {0x800401C0, "CONVERT10_E_OLESTREAM_GET"},
    {0x800401C1, "CONVERT10_E_OLESTREAM_PUT"},
    {0x800401C2, "CONVERT10_E_OLESTREAM_FMT"},
    {0x800401C3, "CONVERT10_E_OLESTREAM_BITMAP_TO_DIB"},
    {0x800401C4, "CONVERT10_E_STG_FMT"},
    {0x800401C5, "CONVERT10_E_STG_NO_STD_STREAM"},
    {0x800401C6, "CONVERT10_E_STG_DIB_TO_BITMAP"},
};

// CLIPBRD: the clipboard.
inline constexpr ResultCodeName clipboardNames[] = {
    {0x800401D0, "CLIPBRD_E_CANT_OPEN"},  {0x800401D1, "CLIPBRD_E_CANT_EMPTY"},
    {0x800401D2, "CLIPBRD_E_CANT_SET"},   {0x800401D3, "CLIPBRD_E_BAD_DATA"},
    {0x800401D4, "CLIPBRD_E_CANT_CLOSE"},
};

// MK: monikers.
inline constexpr ResultCodeName monikerNames[] = {
    {0x000401E2, "MK_S_REDUCED_TO_SELF"},
    {0x000401E4, "MK_S_ME"},
    {0x000401E5, "MK_S_HIM"},
    {0x000401E6, "MK_S_US"},
    {0x000401E7, "MK_S_MONIKERALREADYREGISTERED"},
    {0x800401E0, "MK_E_CONNECTMANUALLY"},
    {0x800401E1, "MK_E_EXCEEDEDDEADLINE"},
    {0x800401E2, "MK_E_NEEDGENERIC"},
    {0x800401E3, "MK_E_UNAVAILABLE"},
    {0x800401E4, "MK_E_SYNTAX"},
    {0x800401E5, "MK_E_NOOBJECT"},
    {0x800401E6, "MK_E_INVALIDEXTENSION"},
    {0x800401E7, "MK_E_INTERMEDIATEINTERFACENOTSUPPORTED"},
    {0x800401E8, "MK_E_NOTBINDABLE"},
    {0x800401E9, "MK_E_NOTBOUND"},
    {0x800401EA, "MK_E_CANTOPENFILE"},
    {0x800401EB, "MK_E_MUSTBOTHERUSER"},
    {0x800401EC, "MK_E_NOINVERSE"},
    {0x800401ED, "MK_E_NOSTORAGE"},
    {0x800401EE, "MK_E_NOPREFIX"},
    {0x800401EF, "MK_E_ENUMERATION_FAILED"},
};

// CO: the component runtime.
inline constexpr ResultCodeName componentNames[] = {
    {0x800401F0, "CO_E_NOTINITIALIZED"},     {0x800401F1, "CO_E_ALREADYINITIALIZED"},
    {0x800401F2, "CO_E_CANTDETERMINECLASS"}, {0x800401F3, "CO_E_CLASSSTRING"},
    {0x800401F4, "CO_E_IIDSTRING"},          {0x800401F5, "CO_E_APPNOTFOUND"},
    {0x800401F6, "CO_E_APPSINGLEUSE"},       {0x800401F7, "CO_E_ERRORINAPP"},
    {0x800401F8, "CO_E_DLLNOTFOUND"},        {0x800401F9, "CO_E_ERRORINDLL"},
    {0x800401FA, "CO_E_WRONGOSFORAPP"},      {0x800401FB, "CO_E_OBJNOTREG"},
    {0x800401FC, "CO_E_OBJISREG"},           {0x800401FD, "CO_E_OBJNOTCONNECTED"},
    {0x800401FE, "CO_E_APPDIDNTREG"},        {0x800401FF, "CO_E_RELEASED"},
};

// CONNECT: connection points. The self-registration and property-page codes
// share these values; the log names them as connection-point codes.
inline constexpr ResultCodeName connectNames[] = {
    {0x80040200, "CONNECT_E_NOCONNECTION"},
    {0x80040201, "CONNECT_E_ADVISELIMIT"},
    {0x80040202, "CONNECT_E_CANNOTCONNECT"},
    {0x80040203, "CONNECT_E_OVERRIDDEN"},
};
// MARSHAL, CLIENTSITE and ENUM have no named codes: their codes show the
// family label.
inline constexpr std::span<const ResultCodeName> noNames{};

/// Searched top to bottom; the first row holding the code's low 16 bits wins.
/// Low bits 0x0160-0x016F and from 0x0210 up belong to no family.
inline constexpr InterfaceFamilyRow interfaceFamilies[] = {
    {0x0000, 0x00FF, "OLE", oleNames},
    {0x0100, 0x010F, "DRAGDROP", dragDropNames},
    {0x0110, 0x011F, "CLASSFACTORY", classFactoryNames},
    {0x0120, 0x012F, "MARSHAL", noNames},
    {0x0130, 0x013F, "DATA", dataNames},
    {0x0140, 0x014F, "VIEW", viewNames},
    {0x0150, 0x015F, "REGDB", regDbNames},
    {0x0170, 0x017F, "CACHE", cacheNames},
    {0x0180, 0x018F, "OLEOBJ", oleObjNames},
    {0x0190, 0x019F, "CLIENTSITE", noNames},
    {0x01A0, 0x01AF, "INPLACE", inPlaceNames},
    {0x01B0, 0x01BF, "ENUM", noNames},
    {0x01C0, 0x01CF, "CONVERT10", convert10Names},
    {0x01D0, 0x01DF, "CLIPBRD", clipboardNames},
    {0x01E0, 0x01EF, "MK", monikerNames},
    {0x01F0, 0x01FF, "CO", componentNames},
    {0x0200, 0x020F, "CONNECT", connectNames},
};

/// The interface facility: names are found through `interfaceFamilies`.
inline constexpr std::uint32_t interfaceFacility = 4;

/// Facility fields without a row (5, 6, 9, 11 and up) have no label.
inline constexpr FacilityRow facilities[] = {
    {0, "FACILITY_NULL", nullNames},
    {1, "FACILITY_RPC", rpcNames},
    {2, "FACILITY_DISPATCH", dispatchNames},
    {3, "FACILITY_STORAGE", storageNames},
    {interfaceFacility, "FACILITY_ITF", noNames},
    {7, "FACILITY_NULL", nullNames},
    {8, "FACILITY_WINDOWS", windowsNames},
    {10, "FACILITY_CONTROL", controlNames},
};

/// Longest label and name: a buffer of longestLabel + longestName + 2 bytes
/// holds any result whole.
inline constexpr std::size_t longestLabel = 17;
// With the label's limit this gives 17 + 38 + 2 = 57 bytes: label in bytes 0 to 16, its NUL at 17,
// name in 18 to 55, last NUL at 56. The checks below enforce both limits, so a longer name needs
// this number raised. Family labels, which can take the name's place, are shorter, at most 12
// characters (CLASSFACTORY).
inline constexpr std::size_t longestName = 38;

// The tables' own consistency, checked where they are built.
namespace tablechecks {

// Must pick out the same bits as nameResultCode does when it looks for a row; if the two drifted
// apart, the checks would pass tables that the lookup can't use.
constexpr std::uint32_t facilityField(std::uint32_t value) {
    // The shift drops the low 16 bits, and the 13-bit mask drops the severity bit and the two bits
    // after it: 0x80070005 becomes 0x8007, then 7. Success codes work alike, 0x00030200 giving 3.
    return (value >> 16) & 0x1FFFu;
}

// The platform's headers also define names such as OLE_E_FIRST, which only mark where a range
// begins or ends and can share their value with a real code (here OLE_E_OLEVERB, 0x80040000). As a
// name in the log they would mislead.
constexpr bool isRangeMarker(std::string_view name) {
    return name.ends_with("_FIRST") || name.ends_with("_LAST");
}

// Checks one table by itself; whether its codes suit their facility or family is for the two
// callers to test. An empty table passes, as noNames has to for the families without named codes.
constexpr bool hasDistinctWellFormedRows(std::span<const ResultCodeName> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The length limit is what keeps longestName true; MK_E_INTERMEDIATEINTERFACENOTSUPPORTED
        // meets it exactly with 38 characters.
        if (names[i].name.empty() || names[i].name.size() > longestName ||
            isRangeMarker(names[i].name))
            return false;
        // Starting at i + 1 compares each pair once; the 41 dispatch rows make 41 * 40 / 2 = 820
        // pairs, all handled at compile time. A repeated value matters because findName returns
        // the first match and would never give the second name.
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (names[i].value == names[j].value || names[i].name == names[j].name)
                return false;
    }
    return true;
}

// Fields that share a label share a table (FACILITY_NULL and FACILITY_WIN32):
// each code must carry a field with its row's label. Labels are compared, not
// table addresses, which sanitiser builds cannot compare at compile time.
constexpr bool facilityRowsHoldOwnCodes() {
    for (const FacilityRow& row : facilities) {
        // Keeps longestLabel true, with FACILITY_DISPATCH at exactly 17 characters. That also
        // backs the 19 bytes nameResultCode asks for: 17 for the label, its NUL, and the NUL of an
        // empty name.
        if (row.label.empty() || row.label.size() > longestLabel ||
            !hasDistinctWellFormedRows(row.names))
            return false;
        // The interface row has no names here, so this loop does nothing for it;
        // familyRowsHoldOwnCodes covers its codes.
        for (const ResultCodeName& code : row.names) {
            bool carriesSharingField = false;
            // Goes through all rows again, the current one included. For E_HANDLE (0x80070006) met
            // under field 0, the code's field is 7: row 0 has the label but not the field, row 7
            // has both, so the code is accepted.
            for (const FacilityRow& sharer : facilities)
                if (sharer.label == row.label && sharer.field == facilityField(code.value))
                    carriesSharingField = true;
            // Such a code couldn't be named as intended, because findFacility would send it to a
            // row with another label or to none. An RPC code typed into storageNames has field 1,
            // which no FACILITY_STORAGE row has.
            if (!carriesSharingField)
                return false;
        }
    }
    return true;
}

// The counterpart of the facility check for codes under field 4, which are reached by range. It
// compares a code only with its own family's range; keeping the ranges apart is up to whoever
// edits interfaceFamilies, where an earlier row would take the codes of a later one it overlapped.
constexpr bool familyRowsHoldOwnCodes() {
    for (const InterfaceFamilyRow& family : interfaceFamilies) {
        // With first above last a range could hold no code, and the lookup would pass over the row
        // for every value. Equal ends are allowed and make a family of a single low value.
        if (family.label.empty() || family.first > family.last ||
            !hasDistinctWellFormedRows(family.names))
            return false;
        for (const ResultCodeName& code : family.names) {
            // Keeps severity and facility together, so one comparison settles both. 0x800401D0
            // leaves 0x80040000; the success code 0x000401E2 leaves 0x00040000.
            const std::uint32_t high = code.value & 0xFFFF0000u;
            const std::uint32_t low = code.value & 0xFFFFu;
            // These are the two high halves nameInterfaceCode lets through; a code with any other
            // would sit in its table unreachable. CLIPBRD_E_CANT_OPEN has low bits 0x01D0, inside
            // 0x01D0 to 0x01DF, but in monikerNames it would fail.
            if ((high != 0x80040000u && high != 0x00040000u) || low < family.first ||
                low > family.last)
                return false;
        }
    }
    return true;
}

// Gives the interface names one total, so the number asserted below changes when a code is added
// to or dropped from a family, but not when it moves between families.
constexpr std::size_t interfaceNameCount() {
    std::size_t count = 0;
    for (const InterfaceFamilyRow& family : interfaceFamilies)
        count += family.names.size();
    return count;
}

// Evaluated by the compiler wherever the header is included, so a bad row stops the build and
// nothing runs at load time. The result is one yes or no for all facilities; it doesn't tell which
// row failed.
static_assert(facilityRowsHoldOwnCodes());
static_assert(familyRowsHoldOwnCodes());
// The counts catch a row lost or added by accident, which the rules above can't notice; change a
// number together with its table. Here 21 codes carry field 0 and 4 carry field 7.
static_assert(std::size(nullNames) == 25);
static_assert(std::size(rpcNames) == 35);
static_assert(std::size(dispatchNames) == 41);
static_assert(std::size(storageNames) == 34);
static_assert(interfaceNameCount() == 115);
// The values are hexadecimal: 0x80080001 to 0x80080009 are nine codes and the next, 0x80080010, is
// the tenth, so 0x80080011 is row 11 and not 17.
static_assert(std::size(windowsNames) == 11);
// Counts rows, not the span of the decimal numbers, which runs from 5 to 746 with wide gaps. With
// this table the names come to 25 + 35 + 41 + 34 + 115 + 11 + 40 = 301.
static_assert(std::size(controlNames) == 40);

} // namespace tablechecks

} // namespace diagnostics

#endif // TESSMARK_DIAGNOSTICS_RESULTCODETABLES_H
