// Reads the document that a login server, or an environment address, answers: the servers to use, the sessions of
// each, and the users, the local one first.
//
//     <Config><N><SS n="Arena" u="host:7000" s="Default"/><ES u="http://host/env" m="POST"/></N><U><L idu="42"/></U>
//     </Config>
//
// The document, environments included, becomes the game manager's pending document.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::ClientCore {

// An HTTP data hook; the first user word is the network manager. 0 once the whole reply was read, -16 before.
int32_t ReadNetworkConfiguration(const uint8_t* data, int32_t size, uint32_t length, bool complete,
                                 const String& header, void* network, void* unused);

// The text with the values of session attributes replaced, fit for the log.
String MaskSessionTexts(std::string_view text);

} // namespace Corvane::ClientCore
