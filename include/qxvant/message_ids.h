// Identifiers of the custom-data channel: the envelope kinds, the addresses of
// the five 3D-side pipe listeners, and the texts of the other identifiers.
#ifndef QXVANT_MESSAGE_IDS_H_
#define QXVANT_MESSAGE_IDS_H_

#include <cstdint>

#include "qxvant/id.h"

namespace QxVantAppAsynchCMDManager {

namespace detail {
// Every kind is {B39EA0xx-A6A3-4EDF-AF78-2BF13C22616C}.
constexpr QxVant::ID Kind(uint8_t xx) {
  // The low byte of 0xB39EA000 is zero, so the OR simply puts xx there: 0xA1 gives data1
  // 0xB39EA0A1. The uint8_t parameter keeps the other digits out of reach, so two kinds differ
  // only in that byte.
  return QxVant::ID(0xB39EA000u | xx, 0xA6A3, 0x4EDF, 0xAF, 0x78, 0x2B, 0xF1, 0x3C, 0x22, 0x61, 0x6C);
}
}  // namespace detail

inline constexpr QxVant::ID ID_REPLY_INVALID = detail::Kind(0x90);
// A query is answered from the send pool and reaches no listener.
inline constexpr QxVant::ID ID_REQ_QUERY = detail::Kind(0xA0);
inline constexpr QxVant::ID ID_REPLY_DONE = detail::Kind(0xA1);
inline constexpr QxVant::ID ID_REPLY_DATA = detail::Kind(0xA2);
// The kind does not choose the listener: dispatch matches the ID of the addressed record against
// each listener's event ID, such as the pipe addresses below.
inline constexpr QxVant::ID ID_REQ_CUSTOM_DATA = detail::Kind(0xB1);
inline constexpr QxVant::ID ID_REPLY_HANDLED = detail::Kind(0xB2);
inline constexpr QxVant::ID ID_REPLY_UNHANDLED = detail::Kind(0xB3);
// Goes to OnNotify, which has no output record to fill, unlike OnCustomData.
inline constexpr QxVant::ID ID_REQ_NOTIFY = detail::Kind(0xC1);

// {C2BCEC89-4C96-463D-A0D5-A736D8664851}
inline constexpr QxVant::ID ID_PIPE_ADD_ENTITY(0xC2BCEC89, 0x4C96, 0x463D, 0xA0, 0xD5, 0xA7, 0x36,
                                               0xD8, 0x66, 0x48, 0x51);
// {D1A1E003-96DF-4324-BE77-9F1A54B3E5A1}
inline constexpr QxVant::ID ID_PIPE_DEL_ENTITY(0xD1A1E003, 0x96DF, 0x4324, 0xBE, 0x77, 0x9F, 0x1A,
                                               0x54, 0xB3, 0xE5, 0xA1);
// {AE3D7DE3-9473-4994-9D77-42C5C6BB7888}
inline constexpr QxVant::ID ID_PIPE_SET_EXTENTS(0xAE3D7DE3, 0x9473, 0x4994, 0x9D, 0x77, 0x42, 0xC5,
                                                0xC6, 0xBB, 0x78, 0x88);
// {387FA85F-9F55-4A11-A96E-DCE4B59E4923}
inline constexpr QxVant::ID ID_PIPE_SET_CAMERA(0x387FA85F, 0x9F55, 0x4A11, 0xA9, 0x6E, 0xDC, 0xE4,
                                               0xB5, 0x9E, 0x49, 0x23);
// {746A82BD-673A-4EF7-AD75-46C867ADC6E7}
inline constexpr QxVant::ID ID_PIPE_QUERY_INSECTION(0x746A82BD, 0x673A, 0x4EF7, 0xAD, 0x75, 0x46,
                                                    0xC8, 0x67, 0xAD, 0xC6, 0xE7);

// Identifiers made from their text when used.
inline constexpr const char ID_APP_LISTENER[] = "{E410A36A-7D48-4663-B681-5FC6AD1F2332}";
// Compare this as an ID, not as text: IdFromText takes the lower-case "47be", but IdToText would
// give back "47BE". A mistyped text still compiles and yields the null ID.
inline constexpr const char ID_GRAVITY_PIPE_TYPE[] = "{244DB740-DA6B-47be-B359-CEFF69A4EAB1}";
inline constexpr const char ID_ORDINARY_PIPE_TYPE[] = "{D75D6AE3-CD1A-45FD-AC2D-E7A929A3059E}";
inline constexpr const char ID_CUSTOM_PIPE_GROUP[] = "{D8BCCCB5-DB64-4E26-A6A5-83E04E159CD8}";

// Host event codes the module handles or posts.
enum HostEventCode : uint32_t {
  // The fixed uint32_t type matches HostMessage::eventCode and holds codes from 0xAF000006 up,
  // which exceed the int32_t maximum of 0x7FFFFFFF.
  kEventPeriodic = 0x60000001,
  kEventViewChanged = 0x60000008,
  kEventPick = 0x60000009,
  kEventClearStore = 0x60000017,
  kEventRegisterTypes = 0x6000001d,
  kEventUnregisterTypes = 0x6000001e,
  kEventCommand = 0x60000020,
  // HostMessage::data is untyped; with this code it carries a HitTestRequest, whose results are
  // written in place and so before the call returns.
  kEventHitTest = 0x60000023,
  kEventClearStore2 = 0x60000024,
  kEventLoadDocument = 0x60000025,
  kEventSaveDocument = 0x60000026,
  kEventReloadSettings = 0x60000028,
  kEventSceneScan = 0x6000002c,
  kEventPickModeOn = 0xAF000006,
  kEventPickModeOffClear = 0xAF000007,
  kEventPickModeOff = 0xAF000008,
  // This and the next are event code numbers; ID_PIPE_ADD_ENTITY and ID_PIPE_DEL_ENTITY are
  // listener addresses of the custom-data channel and cannot stand in for them.
  kMessageAddEntity = 0xB0000001,
  kMessageDelEntity = 0xB0000002,
};

}  // namespace QxVantAppAsynchCMDManager

#endif  // QXVANT_MESSAGE_IDS_H_
