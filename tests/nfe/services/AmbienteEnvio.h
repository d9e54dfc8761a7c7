#pragma once

// Notes signed with the test certificate and sent to the fake tax authority: the endpoint
// table also gives the consumer addresses an NFC-e needs, each answer is scripted for the
// service it goes to, and the waits of the receipt query run on a clock of the test.

#include "AmbienteSefaz.h"
#include "RespostasSefaz.h"

#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFeConsulta.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetRecepcao.h"

#include <QDirIterator>
#include <cstdint>
#include <vector>

namespace kalvo::nfe::teste {

struct AmbienteEnvio : Ambiente {
    QDateTime relogio = QDateTime(QDate(2026, 12, 15), QTime(10, 31, 0));
    std::vector<std::uint32_t> esperas;
    QList<QDateTime> trocas; // the test clock at the end of each exchange

    explicit AmbienteEnvio(TModeloDF modelo = TModeloDF::moNFCe)
        : Ambiente({}, QStringLiteral("URL-QRCode=https://qrcode.exemplo/nfce\n"
                                      "URL-ConsultaNFCe=https://consulta.exemplo/nfce\n"))
    {
        kv.Configuracoes().Geral().SetModeloDF(modelo);
        TWebServices& ws = kv.WebServices();
        for (TDFeWebService* s :
             {static_cast<TDFeWebService*>(&ws.Enviar()), static_cast<TDFeWebService*>(&ws.Retorno()),
              static_cast<TDFeWebService*>(&ws.Consulta())})
            s->Agora = [this] { return relogio; };
        ws.Retorno().Esperar = [this](std::uint32_t ms) {
            esperas.push_back(ms);
            relogio = relogio.addMSecs(ms);
        };
        kv.OnTransmitted = [this](const QByteArray&, int) { trocas << relogio; };
    }

    bool NFCe() { return kv.Configuracoes().Geral().ModeloDF() == TModeloDF::moNFCe; }

    // A valid note of the list, numbered `nNF`, with its key.
    NotaFiscal& NovaNota(int nNF = 100)
    {
        NotaFiscal& n = kv.NotasFiscais().Add();
        PreencherNotaCompleta(n.NFe(), NFCe());
        n.NFe().Ide.nNF = nNF;
        PreencherChave(n.NFe());
        return n;
    }

    void Responder(const char* servico, const QString& documento, const char* resultado = "nfeResultMsg")
    {
        sefaz.Responder(QStringLiteral("SP"), QString::fromLatin1(servico),
                        SefazFalsa::RespostaSoap(QString::fromLatin1(resultado), documento));
    }

    // The requests that reached a service of São Paulo.
    QList<kalvo::teste::PedidoRecebido> Pedidos(const char* servico) const
    {
        QList<kalvo::teste::PedidoRecebido> r;
        const QByteArray caminho = QByteArray("/SP/") + servico;
        for (const auto& p : const_cast<SefazFalsa&>(sefaz).Servidor().Pedidos())
            if (p.caminho == caminho)
                r << p;
        return r;
    }

    // A protocol of the note that agrees with its signature.
    static Protocolo ProtocoloDe(const NotaFiscal& n, int cStat = 100)
    {
        Protocolo p;
        p.chave = n.NumID();
        p.cStat = cStat;
        p.digVal = n.NFe().signature.DigestValue;
        if (cStat != 100)
            p.xMotivo = QStringLiteral("Rejeicao: motivo %1").arg(cStat);
        return p;
    }

    // Every file below the folder, by path.
    static QStringList Arquivos(const QString& pasta)
    {
        QStringList r;
        QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            r << it.next();
        r.sort();
        return r;
    }
};

} // namespace kalvo::nfe::teste
