#pragma once
// The DICOM verification (echo) the workstation uses to test its worklist and sending servers,
// and the network time-outs every DICOM exchange of the program shares.
//
// Any thread (each call uses its own network objects); the call blocks until the answer, a
// refusal or a time-out. Nothing returned is owned by the caller beyond the value.

#include <string>
#include <string_view>

namespace platform::dicom {

// Time-outs, in seconds, for opening the TCP connection, for the association's negotiation and
// for each answer to a request.
inline constexpr int ConnectTimeoutSeconds = 5;
inline constexpr int AssociationTimeoutSeconds = 5;
inline constexpr int ResponseTimeoutSeconds = 5;

// Whether DICOM allows `title` as an application entity title: 1 to 16 characters of the
// default repertoire (printable ASCII), no backslash, not only spaces.
bool IsValidAETitle(std::string_view title);

// Results of naxDcmEchoServer.
enum EchoResult : int {
    EchoOk = 0,
    EchoBadArgument = 1,   // empty host, port outside 1..65535 or an AE title DICOM refuses
    EchoNoAssociation = 2, // no connection, refused or aborted association, no answer in time
    EchoNotAccepted = 3,   // the association holds no verification context
    EchoFailed = 4,        // the echo itself failed or was answered with a non-success status
};

// Sends a DICOM verification request to `servidor`:`porta` (host name or address, 8-bit text)
// calling `aeChamado` as `aeLocal`. 0 when it is answered with success; non-zero otherwise.
// Bad arguments are refused before any connection is opened.
int naxDcmEchoServer(const std::string &servidor, int porta, const std::string &aeLocal,
                     const std::string &aeChamado);

} // namespace platform::dicom
