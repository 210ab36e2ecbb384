#pragma once
// The report's pages as DICOM objects and their storage on a PACS: a JPEG page wrapped as a
// Secondary Capture image without re-encoding, the whole report as an Encapsulated PDF, and the
// C-STORE of a list of files over one association.
//
// Texts in are 8-bit (Windows-1252), as the exam keeps them; the objects are written in
// ISO_IR 100 (Latin-1), a Windows-1252 character outside it becoming "?".
//
// Any thread (each call works on its own objects); the calls block. Results: 0 = success.

#include <string>
#include <vector>

namespace platform::dicom {

// Patient and study attributes of every object of one report (arguments 2 to 16 of the
// conversions, in their order).
struct DadosDoEstudo {
    std::string AccessionNumber;
    std::string PatientName;
    std::string PatientID;
    std::string PatientBirthDate; // yyyymmdd
    std::string PatientSex;
    std::string PatientSize;      // metres, decimal string
    std::string PatientWeight;    // kg, decimal string
    std::string StudyInstanceUID;
    std::string Modality;
    std::string StudyDate;        // yyyymmdd
    std::string StudyTime;        // hhmmss
    std::string SeriesDate;
    std::string SeriesTime;
    std::string ReferringPhysicianName; // the requester
    std::string StudyDescription;       // the procedure
    // Root of the UIDs made for the objects; empty or not a UID: the library's site root.
    std::string RaizUID;
};

// Results of the conversions and of the send.
enum ResultadoDicom : int {
    DicomOk = 0,
    DicomArgumentoInvalido = 1, // a file name, UID, port or AE title that cannot be used
    DicomEntradaIlegivel = 2,   // the JPEG or PDF could not be read, or is not one
    DicomEscritaFalhou = 3,     // the DICOM file could not be written
    DicomSemAssociacao = 4,     // no connection, refused association, no accepted context
    DicomArmazenamentoFalhou = 5, // a C-STORE failed or was answered with a non-success status
};

// Wraps the JPEG `jpg` (baseline or extended, as it is) as a Secondary Capture image written
// beside it with the extension ".dcm". `numeroPagina` (decimal text) is the InstanceNumber;
// with `continuaSerie` 1 the object joins the series of the DICOM file `dcmAnterior`, else a new
// series starts.
int naxDcmJpg2Dcm(const std::string &jpg, const DadosDoEstudo &dados, const std::string &numeroPagina,
                  int continuaSerie, const std::string &dcmAnterior);

// Wraps the PDF `pdf` as an Encapsulated PDF object written beside it with the extension ".dcm",
// in a new series. `numeroInstancia` is its InstanceNumber; the integers and the last text are
// kept for the callers that pass them and mean nothing here.
int naxDcmPdf2Dcm(const std::string &pdf, const DadosDoEstudo &dados, const std::string &numeroInstancia, int,
                  int, const std::string &);

// Stores the first `quantidade` files of `arquivos` on `servidor`:`porta` (calling `aeChamado`
// as `aeLocal`) over one association, each file proposed in its own transfer syntax, with the
// module's time-outs. 0 only when every file was stored with success.
int naxDcmSendFile(const std::vector<std::string> &arquivos, int quantidade, const std::string &servidor,
                   int porta, const std::string &aeLocal, const std::string &aeChamado);

// An 8-bit (Windows-1252) text as ISO_IR 100: the characters Latin-1 lacks become "?".
std::string ParaLatin1(const std::string &cp1252);

} // namespace platform::dicom
