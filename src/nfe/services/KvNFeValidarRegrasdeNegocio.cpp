/*
 * Applies the rejection rules to one note and gathers the violations into a single text. Validar
 * fills a TVerificacao with the note, the given instant and the configured values, then hands that
 * same object to each rule group, where a true condition passed to Se stands for a violation. A
 * broken rule does not stop the ones after it, so the operator gets the whole list at once. The
 * small helpers above the groups bring states, municipality codes, documents and times into forms
 * that can be compared.
 */
#include "nfe/services/KvNFeValidarRegrasdeNegocio.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "dfe/codes/KvDFeUtil.h"
#include "dfe/codes/KvDFeValidacoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFeValidarRegrasApoio.h"

namespace kalvo::nfe {

namespace regras {

// Callers choose between the CPF and CNPJ tests by the length of this result, so punctuation has
// to go first: a CPF written with dots and dash has 14 characters, the same as a bare CNPJ.
QString Limpo(const QString& s)
{
    return ApenasLetrasEDigitos(s.trimmed(), true);
}

bool IgualSemCaixa(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Case is ignored but blanks are not trimmed: "ex" counts as abroad, " EX" does not.
bool EhEX(const QString& uf)
{
    return IgualSemCaixa(uf, QStringLiteral("EX"));
}

// Trims and capitalises before the lookup, so " sp " finds the same code as "SP".
int CodigoDaSigla(const QString& uf)
{
    return CodigoDaUF(uf.trimmed().toUpper());
}

// The leading two digits of a municipality code are its state: 3550308 gives 35, and 9999999, used
// for places abroad, gives 99. A code of 0 gives 0.
int DoisPrimeiros(int codigo)
{
    return QString::number(codigo).left(2).toInt();
}

// Signed distance, positive when `ate` is the later one. It works on the date and clock fields as
// each value holds them, without converting offsets, so both arguments need to be in the same time
// zone.
std::int64_t Milissegundos(const QDateTime& de, const QDateTime& ate)
{
    const auto valor = [](const QDateTime& m) {
        // A missing date counts as midnight of 30/12/1899 rather than failing, which makes it very
        // old in the age rules below.
        if (!m.isValid())
            return QDate(1899, 12, 30).toJulianDay() * 86400000;
        return m.date().toJulianDay() * 86400000 + m.time().msecsSinceStartOfDay();
    };
    return valor(ate) - valor(de);
}

// The fraction is kept, so 30 days and 12 hours give 30.5 and already exceed a limit of 30.
double Dias(const QDateTime& de, const QDateTime& ate)
{
    return double(Milissegundos(de, ate)) / 86400000.0;
}

void RegrasComuns(TVerificacao& v)
{
    const TNFe& n = v.nfe;
    // Compares text with text: municipality 3550308 fits configured state 35. With CodigoUF left
    // at its default 0, any note with a municipality filled in is refused.
    v.Se(QString::number(n.Emit.EnderEmit.cMun).left(2) != QString::number(v.codigoUF),
         "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    // A note without an emission date also lands here, because the missing date is read as 1899.
    v.Se(Dias(n.Ide.dEmi, v.agora) > 30, "228-Rejeição: Data de Emissão muito atrasada");
    v.Se(n.infNFe.Versao < 3.10, "701-Rejeição: Versão inválida");
    // Tolerates clocks up to 300000 ms apart: a note dated exactly five minutes ahead passes, one
    // millisecond more does not.
    v.Se(Milissegundos(v.agora, n.Ide.dEmi) > 5 * 60000,
         "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    v.Se(!CodigoNumericoPermitido(n.Ide.cNF, n.Ide.nNF, 8), "897-Rejeição: Código numérico em formato inválido ");
}

namespace {

// The municipality checks of a pick-up or delivery place.
void RegrasLocal(TVerificacao& v, const TLocal& l, const char* exterior, bool exteriorSemCaixa, const char* digito,
                 const char* difere)
{
    // The flag affects only the 9999999 rule; the two tests after it ignore case either way. A
    // delivery place with "ex" and 3550308 therefore skips the first rule but fails the last,
    // since 35 is not 99.
    const bool ex = exteriorSemCaixa ? EhEX(l.UF) : l.UF == QLatin1String("EX");
    v.Se(ex && l.cMun != 9999999, exterior);
    // Without a municipality name the check digit is not tested, so a place left blank raises
    // nothing.
    v.Se(!EhEX(l.UF) && !l.xMun.isEmpty() && !ValidarCodigoMunicipio(l.cMun), digito);
    // Needs both a state and a code. SP with 3550308 compares 35 with 35, and a place abroad must
    // start with 99.
    v.Se(!l.UF.isEmpty() && l.cMun > 0 && DoisPrimeiros(l.cMun) != (EhEX(l.UF) ? 99 : CodigoDaSigla(l.UF)), difere);
}

} // namespace

// Checks the note's key, environment, contingency data, issuer, recipient, places, carrier and
// download authorisations, for whichever model the note has.
void RegrasDocumento(TVerificacao& v)
{
    const TNFe& n = v.nfe;
    const TIde& ide = n.Ide;
    const TenderEmit& end = n.Emit.EnderEmit;
    using E = TKvTipoEmissao;
    const bool svc = ide.tpEmis == E::teSVCAN || ide.tpEmis == E::teSVCRS;

    v.Se(!ValidarChaveAcessoDFe(n.infNFe.ID), "253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    v.Se(!ValidarCodigoMunicipio(ide.cMunFG), "270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    v.Se(DoisPrimeiros(ide.cMunFG) != CodigoDaSigla(end.UF),
         "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
    // This rule and the next cover the two directions of a mismatch between note and
    // configuration: an SVC note while 1 is configured fails here, a normal note while 6 or 7 is
    // configured fails there.
    v.Se((ide.tpEmis == E::teSCAN || svc) && v.tpEmis == 1,
         "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    v.Se((v.tpEmis == 6 || v.tpEmis == 7) && !svc,
         "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    v.Se(ide.tpAmb != v.ambiente, "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do "
                                  "ambiente da NF-e difere do ambiente do Web Service)");
    v.Se((ide.procEmi == TKvProcessoEmissao::peAvulsaFisco || ide.procEmi == TKvProcessoEmissao::peAvulsaContribuinte)
             && ide.tpEmis != E::teNormal,
         "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
    v.Se(ide.tpEmis == E::teNormal && (!ide.xJust.isEmpty() || ide.dhCont.isValid()),
         "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
    v.Se((ide.tpEmis == E::teContingencia || ide.tpEmis == E::teFSDA || ide.tpEmis == E::teOffLine)
             && ide.xJust.isEmpty(),
         "557-A Justificativa de entrada em contingência deve ser informada");
    // Only the calendar days are compared, so an entry later on the same day is accepted.
    v.Se(ide.dhCont.isValid() && ide.dhCont.date() > v.agora.date(),
         "558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    // The validity test is essential: an absent contingency date would count as 1899 and reject
    // every note issued normally.
    v.Se(ide.dhCont.isValid() && Dias(ide.dhCont, v.agora) > 30,
         "569-Rejeição: Data de entrada em contingência muito atrasada");
    v.Se(!CNPJouCPFValido(n.Emit.CNPJCPF), "207-Rejeição: CNPJ do emitente inválido");
    v.Se(!ValidarCodigoMunicipio(end.cMun), "272-Rejeição: Código Município do Emitente: dígito inválido");
    v.Se(DoisPrimeiros(end.cMun) != CodigoDaSigla(end.UF),
         "273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    v.Se(n.Emit.IE.isEmpty(), "229-Rejeição: IE do emitente não informada");
    v.Se(!InscricaoEstadualValida(n.Emit.IE, end.UF), "209-Rejeição: IE do emitente inválida ");
    const QString dest = Limpo(n.Dest.CNPJCPF);
    // Only long documents are tested as CNPJ; an 11-character CPF or an empty field passes without
    // a check.
    v.Se(dest.size() > 13 && !CNPJValido(dest), "208-Rejeição: CNPJ do destinatário inválido");

    RegrasLocal(v, n.Retirada,
                "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"", true,
                "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
                "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");
    RegrasLocal(v, n.Entrega,
                "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"", false,
                "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
                "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");

    const TTransporta& t = n.Transp.Transporta;
    const QString transportador = Limpo(t.CNPJCPF);
    // The carrier is optional, hence the blank guard on each of its rules; without it an empty
    // document would reach the CPF test.
    v.Se(!Branco(t.CNPJCPF) && transportador.size() > 13 && !CNPJValido(transportador),
         "542-Rejeição: CNPJ do Transportador inválido");
    v.Se(!Branco(t.CNPJCPF) && transportador.size() <= 11 && !CPFValido(transportador),
         "543-Rejeição: CPF do Transportador inválido");
    v.Se(!Branco(t.IE) && Branco(t.UF), "559-Rejeição: UF do Transportador não informada");
    v.Se(!Branco(t.IE) && !InscricaoEstadualValida(t.IE, t.UF), "544-Rejeição: IE do Transportador inválida");

    for (int i = 0; i < n.autXML.Count(); ++i) {
        const QString doc = Limpo(n.autXML.Items(i).CNPJCPF);
        // There is no blank guard in this list: an entry without a document is tested as a CPF.
        // The split at 11 characters gives each entry exactly one of the two tests.
        v.Se(doc.size() <= 11 && !CPFValido(doc), "325-Rejeição: CPF autorizado para download inválido");
        v.Se(doc.size() > 11 && !CNPJValido(doc), "323-Rejeição: CNPJ autorizado para download inválido");
    }
}

} // namespace regras

bool TNFeValidarRegras::Validar(const QDateTime& Agora)
{
    // Cleared first, so a checker used again does not keep the text of its previous run.
    Erros.clear();
    regras::TVerificacao v{NFe, Agora, Ambiente, tpEmis, CodigoUF, {}};
    regras::RegrasComuns(v);
    // A model other than 55 or 65 skips this step and gets just the common, document and item
    // groups.
    if (NFe.Ide.modelo == 55)
        regras::RegrasNFe(v);
    else if (NFe.Ide.modelo == 65)
        regras::RegrasNFCe(v);
    regras::RegrasDocumento(v);
    regras::RegrasItensTotaisPagamentos(v);
    if (v.mensagens.isEmpty())
        return true;
    const QString fim = QStringLiteral("\r\n");
    Erros = QStringLiteral("Erro(s) nas Regras de negócios da NF-e: ") + QString::number(NFe.Ide.nNF) + fim;
    for (const QString& m : v.mensagens)
        Erros += m + fim;
    return false;
}

// The search is for a substring, so a text already contained in a longer one is not added again.
// An empty text counts as contained, which keeps notes without errors from adding blank lines.
void AcrescentarErrosRegras(QString& erros, const QString& erroDaNota)
{
    if (!erros.contains(erroDaNota))
        erros += erroDaNota + QStringLiteral("\r\n");
}

} // namespace kalvo::nfe
