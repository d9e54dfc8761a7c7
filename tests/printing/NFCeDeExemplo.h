/*
 * Builds a complete sample NFC-e in memory and applies the print settings the tests share. Items
 * go through a helper that also adds to the note's totals, so the change can be worked out only
 * after the last item. The printer setup is separate from the note: it configures a printer and a
 * DANFCE and links them, while port, model and activation stay with the caller.
 */
#pragma once

// An authorised NFC-e of a small grocery, and the receipt printer and DANFCE set up as the
// fiscal data module sets them up for the roll printer.

#include "printing/danfe/KvNFeDANFeESCPOS.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <QDateTime>

namespace kalvo::teste {

// Agrees with the fields of PreencherNFCe: state 35, year and month 2612, the issuer's CNPJ, model
// 65, series 001 and number 000000123.
inline const QString kChaveDeExemplo = QStringLiteral("35261212345678000195650010000001231000001234");
// Carries the same key as kChaveDeExemplo after p=, written out again, so both have to change
// together.
inline const QString kQRCodeDeExemplo =
    QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000001231000001234|2|1|1|"
                   "3C0F8E21A94B7D6605F1C2E3D4B5A69788990A1B");

// Appends an item and adds its value to vProd and vNF. The totals are therefore right only if the
// note started with them at zero, and vNF holds products alone, without freight or discount.
inline void AcrescentarItem(nfe::TNFe& nota, const char* codigo, const char* descricao, const char* unidade,
                            double quantidade, double unitario)
{
    nfe::TProd& p = nota.Det.New().Prod;
    // The item is already in the list when Count is read, so numbering starts at 1.
    p.nItem = nota.Det.Count();
    p.cProd = QString::fromUtf8(codigo);
    p.cEAN = QStringLiteral("SEM GTIN");
    p.xProd = QString::fromUtf8(descricao);
    p.uCom = QString::fromUtf8(unidade);
    p.qCom = Currency::FromDouble(quantidade);
    p.vUnCom = unitario;
    p.vProd = Currency::Produto(p.qCom, Currency::FromDouble(unitario));
    nota.Total.ICMSTot.vProd += p.vProd;
    nota.Total.ICMSTot.vNF += p.vProd;
}

// Three items (one weighed), paid in cash with change, authorised, with the consumer unnamed.
inline void PreencherNFCe(nfe::TNFe& nota)
{
    // The ID is the key behind the three letters NFe, which code that needs the bare key has to
    // cut off.
    nota.infNFe.ID = QStringLiteral("NFe") + kChaveDeExemplo;
    nota.infNFe.Versao = 4.0;
    nota.Ide.cUF = 35;
    nota.Ide.modelo = 65;
    nota.Ide.serie = 1;
    nota.Ide.nNF = 123;
    nota.Ide.dEmi = QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0));
    nota.Ide.tpAmb = TKvTipoAmbiente::taProducao;
    nota.Ide.tpEmis = TKvTipoEmissao::teNormal;
    nota.Emit.CNPJCPF = QStringLiteral("12345678000195");
    nota.Emit.xNome = QStringLiteral("Mercado Exemplo Ltda");
    nota.Emit.xFant = QStringLiteral("Mercado Exemplo");
    nota.Emit.IE = QStringLiteral("123456789012");
    nota.Emit.EnderEmit.xLgr = QStringLiteral("Rua das Flores");
    nota.Emit.EnderEmit.nro = QStringLiteral("100");
    nota.Emit.EnderEmit.xBairro = QStringLiteral("Centro");
    nota.Emit.EnderEmit.xMun = QString::fromUtf8("São Paulo");
    nota.Emit.EnderEmit.UF = QStringLiteral("SP");
    nota.Emit.EnderEmit.CEP = 1310100;
    nota.Emit.EnderEmit.fone = QStringLiteral("1133334444");
    AcrescentarItem(nota, "789", "Arroz Tipo 1 5kg", "UN", 1, 25.90);
    AcrescentarItem(nota, "1002", "Feijão Carioca 1kg", "UN", 2, 8.49);
    AcrescentarItem(nota, "2001", "Banana Prata", "KG", 1.235, 6.99);
    nota.Total.ICMSTot.vTotTrib = Currency::FromString(QStringLiteral("12,34"));
    nfe::TpagCollectionItem& dinheiro = nota.pag.New();
    dinheiro.tPag = nfe::TTipoPagamento::fpDinheiro;
    dinheiro.vPag = Currency::FromInt(60);
    // Must follow the items, since vNF grows with each one: 25,90 + 16,98 + about 8,63 for 1,235
    // kg of bananas is about 51,51, leaving about 8,49 of change.
    nota.pag.vTroco = Currency::FromInt(60) - nota.Total.ICMSTot.vNF;
    nota.InfAdic.infCpl = QString::fromUtf8("Obrigado pela preferência");
    nota.infNFeSupl.qrCode = kQRCodeDeExemplo;
    nota.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    // The protocol, its time and status 100 are what mark the note as authorised.
    nota.procNFe.nProt = QStringLiteral("135260000012345");
    nota.procNFe.dhRecbto = QDateTime(QDate(2026, 12, 16), QTime(10, 30, 5));
    nota.procNFe.cStat = 100;
}

// The printer's and the receipt's settings of the fiscal data module's roll printer.
inline void ConfigurarComoModuloFiscal(TKvPosPrinter& impressora, TKvNFeDANFeESCPOS& danfce, int colunas)
{
    // The code page decides which bytes accented letters become, so expected output depends on it.
    impressora.SetPaginaDeCodigo(pc860);
    impressora.SetColunasFonteNormal(colunas);
    impressora.SetLinhasEntreCupons(5);
    impressora.ConfigQRCode().SetLarguraModulo(6);
    danfce.SetTipoDANFE(TKvTipoImpressao::tiNFCe);
    danfce.ImprimeNomeFantasia = true;
    danfce.ImprimeDescAcrescItem = false;
    danfce.SetImprimeEmUmaLinha(true);
    danfce.EspacoFinal = 5;
    danfce.FormularioContinuo = true;
    danfce.ViaConsumidor = true;
    // Two places for quantity and unit price, although the weighed item carries three in its
    // quantity (1,235).
    danfce.CasasDecimais.SetqCom(2);
    danfce.CasasDecimais.SetvUnCom(2);
    danfce.MargemSuperior = 8;
    danfce.MargemInferior = 8;
    danfce.MargemEsquerda = 6;
    danfce.MargemDireita = 5.1;
    // The DANFCE is given the printer's address, so the printer has to stay alive for as long as
    // the DANFCE may print.
    danfce.SetPosPrinter(&impressora);
}

} // namespace kalvo::teste
