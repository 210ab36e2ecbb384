#include "platform/dicom/DicomEcho.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/assoc.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/dul.h>
#include <dcmtk/ofstd/ofstd.h>

#include <algorithm>

namespace platform::dicom {

namespace {

constexpr std::size_t MaxAETitle = 16;

// Frees what DCMTK handed out, whatever path the exchange takes.
struct Exchange {
    T_ASC_Network *network = nullptr;
    T_ASC_Parameters *parameters = nullptr; // owned by the association once it exists
    T_ASC_Association *association = nullptr;

    ~Exchange()
    {
        if (association)
            ASC_destroyAssociation(&association);
        else if (parameters)
            ASC_destroyAssociationParameters(&parameters);
        if (network)
            ASC_dropNetwork(&network);
    }
};

} // namespace

bool IsValidAETitle(std::string_view title)
{
    if (title.empty() || title.size() > MaxAETitle)
        return false;
    const bool printable = std::all_of(title.begin(), title.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u <= 0x7e && c != '\\';
    });
    return printable && title.find_first_not_of(' ') != std::string_view::npos;
}

int naxDcmEchoServer(const std::string &servidor, int porta, const std::string &aeLocal,
                     const std::string &aeChamado)
{
    if (servidor.empty() || porta < 1 || porta > 65535 || !IsValidAETitle(aeLocal) || !IsValidAETitle(aeChamado)
        || servidor.find_first_of(std::string_view("\0\r\n\t ", 5)) != std::string::npos)
        return EchoBadArgument;

    Exchange x;
    dcmConnectionTimeout.set(ConnectTimeoutSeconds);
    if (ASC_initializeNetwork(NET_REQUESTOR, 0, AssociationTimeoutSeconds, &x.network).bad())
        return EchoNoAssociation;
    if (ASC_createAssociationParameters(&x.parameters, ASC_DEFAULTMAXPDU).bad())
        return EchoNoAssociation;
    ASC_setAPTitles(x.parameters, aeLocal.c_str(), aeChamado.c_str(), nullptr);
    const std::string peer = servidor + ":" + std::to_string(porta);
    ASC_setPresentationAddresses(x.parameters, OFStandard::getHostName().c_str(), peer.c_str());
    const char *syntaxes[] = {UID_LittleEndianExplicitTransferSyntax, UID_BigEndianExplicitTransferSyntax,
                              UID_LittleEndianImplicitTransferSyntax};
    if (ASC_addPresentationContext(x.parameters, 1, UID_VerificationSOPClass, syntaxes, 3).bad())
        return EchoNoAssociation;

    if (ASC_requestAssociation(x.network, x.parameters, &x.association, nullptr, nullptr, DUL_NOBLOCK,
                               AssociationTimeoutSeconds)
            .bad())
        return EchoNoAssociation;
    if (ASC_countAcceptedPresentationContexts(x.parameters) == 0) {
        ASC_abortAssociation(x.association);
        return EchoNotAccepted;
    }

    DIC_US status = 0;
    DcmDataset *detail = nullptr;
    const OFCondition echo = DIMSE_echoUser(x.association, x.association->nextMsgID++, DIMSE_NONBLOCKING,
                                            ResponseTimeoutSeconds, &status, &detail);
    delete detail;
    if (echo.bad()) {
        ASC_abortAssociation(x.association);
        return EchoFailed;
    }
    if (ASC_releaseAssociation(x.association).bad())
        ASC_abortAssociation(x.association);
    return status == STATUS_Success ? EchoOk : EchoFailed;
}

} // namespace platform::dicom
