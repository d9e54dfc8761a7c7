#include "checkout/nfce/uLigacaoFiscalNFCe.h"

#include "base/Excecoes.h"
#include "checkout/nfce/uContingenciaNFCe.h"
#include "checkout/nfce/uDmECONF.h"
#include "checkout/nfce/uEnvioNFCe.h"
#include "data/module/uDados.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <memory>

namespace kalvo {

int ItensSemEstoqueFiscal(db::Transacao& tr, qint64 venda)
{
    return int(db::LerValor(tr,
                            QStringLiteral("select count(*) qtd FROM VENDAS_DETALHE VD left join produto pro on "
                                           "pro.codigo=vd.id_produto where VD.FKVENDA=:CODIGO and pro.qtd_fiscal<vd.qtd"),
                            [&](db::Consulta& q) { q.param(QStringLiteral("CODIGO"), venda); })
                   .comoInteiro());
}

void LigarEmissaoFiscal(TChamadasDaEmissao& ch, TFechaVenda& fechamento, qint64 venda, nfe::TKvNFe& kv,
                        TChamadasFiscaisDaTela tela)
{
    // One copy shared by every step, so that each reads the screen's answers when it runs.
    struct Ligacao {
        TChamadasDaEmissao ch;
        TChamadasFiscaisDaTela tela;
        TFechaVenda& fv;
        qint64 venda;
        nfe::TKvNFe& kv;

        TDestinoDocumento Destino() const { return tela.Destino ? tela.Destino() : TDestinoDocumento::ddImprimir; }
        bool EstoqueFiscalConfere() const
        {
            if (ItensSemEstoqueFiscal(Dados->Transacao(), venda) <= 0)
                return true;
            if (tela.MostrarEstoqueFiscalInsuficiente)
                tela.MostrarEstoqueFiscalInsuficiente(venda);
            // A sale whose stock moved on this screen goes on; otherwise only once the list's
            // form has made up what was missing.
            if (tela.MudouEstoque && tela.MudouEstoque())
                return true;
            return ItensSemEstoqueFiscal(Dados->Transacao(), venda) <= 0;
        }
        TChamadasDaContingencia Contingencia() const
        {
            TChamadasDaContingencia c;
            c.MostrarAviso = ch.MostrarAviso;
            c.MostrarErro = tela.MostrarErro;
            c.MostrarInfo = ch.MostrarInfo;
            c.MostrarProgresso = ch.MostrarProgresso;
            c.HabilitarTransmitir = ch.HabilitarTransmitir;
            c.FecharTela = ch.FecharTela;
            c.EstoqueFiscalConfere = [this] { return EstoqueFiscalConfere(); };
            c.ImprimirCupom = tela.ImprimirCupom;
            c.AbrirGaveta = tela.AbrirGaveta;
            return c;
        }
        TChamadasDoEnvio Envio() const
        {
            TChamadasDoEnvio e;
            e.MostrarAviso = ch.MostrarAviso;
            e.MostrarErro = tela.MostrarErro;
            e.MostrarSucesso = tela.MostrarSucesso;
            e.MostrarProgresso = ch.MostrarProgresso;
            e.ProcessarMensagens = ch.ProcessarMensagens;
            e.ImprimirCupom = tela.ImprimirCupom;
            e.AbrirGaveta = tela.AbrirGaveta;
            e.EnviarECONF = tela.EnviarECONF;
            if (!e.EnviarECONF)
                e.EnviarECONF = [this] {
                    TDmECONF econf(&kv);
                    const TResultadoECONF r = econf.EnviarECONF(venda);
                    if (!r.Ok && !r.Erro.isEmpty())
                        throw Exception(r.Erro);
                };
            e.ContingenciaAposFalhaDeRede = [this] {
                TContingenciaNFCe c(fv, venda, kv, Contingencia());
                c.FDestinoCupom = Destino();
                c.AposFalhaDeRede();
            };
            return e;
        }
    };
    auto l = std::make_shared<Ligacao>(Ligacao{ch, std::move(tela), fechamento, venda, kv});
    ch.SefazEmOperacao = [l] { return TEnvioNFCe(l->fv, l->venda, l->kv, l->Envio()).SefazEmOperacao(); };
    ch.EmitirEmContingencia = [l](const QString& modo) {
        TContingenciaNFCe c(l->fv, l->venda, l->kv, l->Contingencia());
        c.FDestinoCupom = l->Destino();
        c.EmitirEmContingencia(modo);
    };
    ch.EstoqueFiscalConfere = [l] { return l->EstoqueFiscalConfere(); };
    ch.EnviarNFCe = [l] {
        TEnvioNFCe e(l->fv, l->venda, l->kv, l->Envio());
        e.FDestinoCupom = l->Destino();
        e.EnviarNFCe();
    };
}

} // namespace kalvo
