// The SAT component's reading of the equipment's answers: the "|"-separated fields and what
// each command takes from them (status, the coupon of a sale or a cancellation in Base64, the
// logs). The component's handlers give it the input as the library's answer; the first byte
// chooses the command, the code page and whether the session number is checked.

#include "AlvoDeFuzz.h"

#include "base/Cp1252.h"
#include "sat/comp/KvSAT.h"
#include "sat/integrator/KvIntegrador.h"

using namespace kalvo;

namespace {

const char* const kVenda =
    "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC>"
    "<numeroCaixa>1</numeroCaixa></ide><emit><CNPJ>14200166000166</CNPJ><IE>111111111111</IE>"
    "<indRatISSQN>N</indRatISSQN></emit><dest/><det nItem=\"1\"><prod><cProd>1</cProd><xProd>A</xProd>"
    "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>1.00</vUnCom><indRegra>A</indRegra></prod>"
    "<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>"
    "<total/><pgto><MP><cMP>01</cMP><vMP>1.00</vMP></MP></pgto></infCFe></CFe>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    TKvIntegrador integrador; // outlives the component; never reached, the handlers answer first
    TKvSAT sat;
    const bool utf8 = e.seletor & 0x10;
    sat.Config.PaginaDeCodigo = utf8 ? 65001 : 0;
    sat.ValidarNumeroSessaoResposta = e.seletor & 0x20;
    const QString resposta = utf8 ? e.texto() : DeCp1252(e.bytes());
    sat.OnGravarLog = [](const QString&, bool& tratado) { tratado = true; };
    // The answer's own session number, so that the check passes unless the fuzzer breaks it.
    const int sessao = resposta.section(u'|', 0, 0).trimmed().toInt();
    sat.OnGetNumeroSessao = [sessao](int& n) { n = sessao; };
    const auto responder = [&resposta](QString& r) { r = resposta; };
    const auto responderAosDados = [&resposta](const QString&, QString& r) { r = resposta; };
    sat.OnConsultaStatusOperacional = responder;
    sat.OnConsultarSAT = responder;
    sat.OnExtrairLogs = responder;
    sat.OnConsultarUltimaSessaoFiscal = responder;
    sat.OnEnviarDadosVenda = responderAosDados;
    sat.OnCancelarUltimaVenda = responderAosDados;
    sat.OnConsultarNumeroSessao = responderAosDados;
    if (resposta.isEmpty())
        return 0; // an empty handler's answer goes to the back end, which has no Integrador here
    // The MF-e model binds no library: the handlers answer every command.
    sat.SetIntegrador(&integrador);
    sat.SetModelo(TKvSATModelo::mfe_Integrador_XML);
    sat.Config.infCFe_versaoDadosEnt = 0.08;
    sat.Inicializar();

    fuzz::Ler([&] {
        switch (e.seletor & 0x0F) {
        case 0:
            sat.ConsultarStatusOperacional();
            break;
        case 1:
            sat.VerificarVersaoSAT(0.07);
            break;
        case 2:
            sat.EnviarDadosVenda(QByteArray(kVenda));
            break;
        case 3:
            sat.CancelarUltimaVenda("CFe35170116716114000172599000040190001234567890",
                                    "<CFeCanc><infCFe chCanc=\"CFe35170116716114000172599000040190001234567890\">"
                                    "<ide/><emit/><dest/><total/></infCFe></CFeCanc>");
            break;
        case 4:
            sat.ConsultarNumeroSessao(sessao);
            break;
        case 5: {
            QByteArray logs;
            sat.ExtrairLogs(logs);
            break;
        }
        case 6:
            sat.ConsultarUltimaSessaoFiscal();
            break;
        default:
            sat.ConsultarSAT();
            break;
        }
    });
    return 0;
}
