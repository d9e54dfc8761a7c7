/*
 * Loads the receipt printer's tag vocabulary into a TKvTagProcessor. The rows sit in one constant
 * table, and RegistrarTagsDoPosPrinter hands them over one at a time through AddTags. Registration
 * tells the decoder two things about a name: that it is a tag at all, and whether it opens a
 * block. What the tag does is decided later by the processor and its handlers, so a new row also
 * needs a translation there; in TKvPosTradutorDeTags a name that neither its tables nor the
 * dialect know prints nothing as a simple tag and just its content as a block.
 */
#include "printing/posprinter/KvPosTags.h"

#include "printing/posprinter/KvTagProcessor.h"

namespace kalvo {

namespace {
struct Tag {
    // Written in lower case with "<" and ">", the form SetNome would produce anyway, and in plain
    // ASCII, since it is read as Latin-1.
    const char* nome;
    // Holds accented Portuguese text and is therefore read as UTF-8; read as Latin-1, one "ó"
    // would become two wrong characters in the help list.
    const char* ajuda;
    // Decides how the decoder goes on after the name. With false the tag stands alone and is
    // translated at once; with true the decoder looks for the closing form, "</ce>" for "<ce>",
    // and drops the opening tag when there is none. A wrong value changes how the text after the
    // tag is read.
    bool bloco;
};

constexpr bool S = false; // a simple tag
constexpr bool B = true;  // a block tag

// The order shows in RetornarTags and in Sequencia. Some closing forms are tags of their own:
// "</ce>" after an open "<ce>" ends that block, while "</ce>" standing alone is a simple tag that
// switches the alignment to the centre. Styles such as "<n>" and "</n>" are two simple tags rather
// than a block, so either may appear without the other.
const Tag vocabulario[] = {
    // font
    {"<e>", "Liga Expandido", S},
    {"</e>", "Desliga Expandido", S},
    {"<a>", "Liga Altura Dupla", S},
    {"</a>", "Desliga Altura Dupla", S},
    {"<n>", "Liga Negrito", S},
    {"</n>", "Desliga Negrito", S},
    {"<s>", "Liga Sublinhado", S},
    {"</s>", "Desliga Sublinhado", S},
    {"<c>", "Liga Condensado", S},
    {"</c>", "Desliga Condensado", S},
    {"<i>", "Liga Italico", S},
    {"</i>", "Desliga Italico", S},
    {"</fn>", "Fonte Normal", S},
    // font and alignment
    {"</fa>", "Liga Fonte Tipo A (normal)", S},
    {"</fb>", "Liga Fonte Tipo B (condensada)", S},
    {"<in>", "Liga Fonte Invertida (Fundo Preto)", S},
    {"</in>", "Desliga Fonte Invertida", S},
    {"</ae>", "Liga Alinhamento a Esquerda", S},
    {"</ce>", "Liga Alinhamento ao Centro", S},
    {"</ad>", "Liga Alinhamento a Direita", S},
    // lines
    {"</linha_simples>", "Imprime Linha Simples", S},
    {"</linha_dupla>", "Imprime Linha Dupla", S},
    {"</pular_linhas>", "Pula N Linhas de acordo com propriedade do componente", S},
    // actions
    {"</logo>", "Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)", S},
    {"</corte>", "Efetua Corte, conforme configuração de \"TipoCorte\"", S},
    {"</corte_parcial>", "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)", S},
    {"</corte_total>", "Efetua Corte Total no papel", S},
    {"</abre_gaveta>", "Aciona a abertura da Gaveta de Dinheiro", S},
    {"</beep>", "Emite um Beep na Impressora (não disponivel em alguns modelos)", S},
    {"</zera>", "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas", S},
    {"</lf>", "Pula para a própxima linha", S},
    {"</cr>", "Retorna para o Inicio da Linha", S},
    {"</reset>", "Reseta as configurações de Fonte Alinhamento", S},
    // aligned blocks
    {"<ad>", "Texto Alinhado a Direita", B},
    {"<ae>", "Texto Alinhado a Esquerda", B},
    {"<ce>", "Texto Centralizado", B},
    // barcodes
    {"<ean8>", "Cod.Barras EAN8 - 7 numeros e 1 dig.verificador", B},
    {"<ean13>", "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador", B},
    {"<std>", "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre", B},
    {"<inter>", "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR", B},
    {"<code11>", "Cod.Barras Code11 - apenas números, tamanho livre", B},
    {"<code39>", "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre", B},
    {"<code93>", "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre", B},
    {"<code128>", "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre", B},
    {"<upca>", "Cod.Barras UPCA - 11 numeros e 1 dig.verificador", B},
    {"<upce>", "Cod.Barras UPCE - 11 numeros e 1 dig.verificador", B},
    {"<codabar>", "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre", B},
    {"<msi>", "Cod.Barra MSI - Apenas números, 1 dígito verificador", B},
    {"<code128a>", "Cod.Barras Code128 - Subtipo A", B},
    {"<code128b>", "Cod.Barras Code128 - Subtipo B (padrão) = <code128>", B},
    {"<code128c>", "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", B},
    {"<qrcode>", "Cod.Barras QrCode", B},
    // one by one
    {"<abre_gaveta>", "Abertura de Gaveta Específica (1 ou 2)", B},
    {"<barra_mostrar>", "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM", B},
    {"<barra_largura>", "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)", B},
    {"<barra_altura>", "Configura a Altura do Cod.Barras: 0 a 255. (0=default)", B},
    {"<qrcode>", "Imprime QRCode de acordo com \"ConfigQRCode\"", B},
    {"<qrcode_tipo>", "Configura o Tipo de QRCode: 1,2", B},
    {"<qrcode_largura>", "Configura a Largura do QRCode: 1 a 16", B},
    {"<qrcode_error>", "Configura o Error Level do QRCode: 0 a 3", B},
    {"<bmp>", "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art (0 e 1)", B},
    {"<mp>", "Liga Modo de Impressão em Página (em memória)", S},
    {"</mp>", "Desliga Modo de Impressão Página (em memória)", S},
    {"</mp_imprimir>", "Comanda a Impressão da Página na memória", S},
    {"<mp_direcao>", "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo", B},
    {"<mp_esquerda>", "Posição Inicial Horizontal Modo Página (Esquerda)", B},
    {"<mp_topo>", "Posição Inicial Vertical Modo Página (Topo)", B},
    {"<mp_largura>", "Largura da Região no Modo Página", B},
    {"<mp_altura>", "Altura da Região no Modo Página", B},
    {"<mp_espaco>", "Espaço entre Linhas na Região no Modo Página", B},
    {"</mp_configurar>", "Envia a configuração de Coordenadas da Região e direção do Modo Página", S},
    {"<mp_pos>", "Define Posição X,Y no Modo Página", B},
    {"<logo_imprimir>", "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)", B},
    {"<logo_kc1>", "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48", B},
    {"<logo_kc2>", "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49", B},
    {"<logo_fatorx>", "Configura o aumento Horizonal do Logo, de 1 a 4", B},
    {"<logo_fatory>", "Configura o aumento Vertical do Logo, de 1 a 4", B},
    {"<ignorar_tags>", "Ignora todas as Tags contidas no Bloco", B},
};
} // namespace

// Adds to whatever the processor already holds. A second call would append the whole table again
// and double the lines of RetornarTags, though lookups would still stop at the first set.
void RegistrarTagsDoPosPrinter(TKvTagProcessor& AProcessor)
{
    for (const Tag& t : vocabulario)
        AProcessor.AddTags({QString::fromLatin1(t.nome)}, {QString::fromUtf8(t.ajuda)}, t.bloco);
}

} // namespace kalvo
