#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace corvane {

// Default of the suite's message centre (prog id
// clsControl::kMessageCenterProgId): every posted message goes into the
// outbox table MC_Outbox of the system database, where a delivery job of the
// suite (or a person looking at the demo) picks it up. Nothing is mailed.
//
// Late bound: "PostMessage"(message type, header document, body document).
class MessageCenter : public Object {
 public:
  // Where the registered default finds its outbox: key "Outbox" of section
  // "MessageCenter" in Corvane_Config.INI beside the library, a connection
  // string of the system database.
  static constexpr const char* kSettingsSection = "MessageCenter";
  static constexpr const char* kSettingsKey = "Outbox";

  // `outboxConnString`: connection string of the database holding MC_Outbox
  // ("" when none is configured: every post then fails).
  explicit MessageCenter(std::string outboxConnString);
  // The outbox connection string of the settings file, "" when not set.
  static std::string ConfiguredOutbox();

  // Appends one message to the outbox. Error 5 for a type other than 1 (mail),
  // 2 (portal) or 3 (mobile text message) and when no outbox is configured;
  // database errors reach the caller.
  void PostMessage(int16_t messageType, const std::string& header, const std::string& body);

  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override;

 private:
  std::string outboxConnString_;
};

}  // namespace corvane
