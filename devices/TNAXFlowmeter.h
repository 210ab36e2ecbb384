#pragma once
// TNAXFlowmeter: the USB flowmeter of the ventilometry. For now a stand-in that knows only
// whether its sampling runs: Start and Stop switch it and count the calls. No device is opened.
//
// Window thread only. The main window owns its instance (pVentrel).

class TNAXFlowmeter {
public:
    void Start()
    {
        ativo_ = true;
        ++Partidas;
    }
    void Stop()
    {
        ativo_ = false;
        ++Paradas;
    }
    bool Ativo() const { return ativo_; }

    int Partidas = 0;
    int Paradas = 0;

private:
    bool ativo_ = false;
};
