/* Reads each ADIF file named on stdin, one name a line, with the converter of
 * LoTW's signing library (Debian's trustedqsl ships libtqsllib without its
 * headers: the few functions are declared here). Prints one line per file:
 * "passed" when the converter's only complaint about the file's QSO is the
 * missing certificate (error 33, which it raises once every check of the
 * QSO has passed), else "rejected TEXT". Its first answer is the block that
 * opens its output, whatever the file holds; the QSO's verdict comes after.
 * The error's number does not reach a caller that declares tQSL_Error by
 * itself (the library keeps it apart for each thread), so the text tells. */
#include <stdio.h>
#include <string.h>

typedef void *tQSL_Converter;
typedef void *tQSL_Cert;
typedef void *tQSL_Location;
extern int tQSL_Error;
int tqsl_init(void);
int tqsl_beginADIFConverter(tQSL_Converter *conv, const char *filename, tQSL_Cert *certs, int ncerts,
                            tQSL_Location loc);
int tqsl_setConverterAllowDuplicates(tQSL_Converter conv, int allow);
int tqsl_setConverterQTHDetails(tQSL_Converter conv, int logverify);
const char *tqsl_getConverterGABBI(tQSL_Converter conv);
int tqsl_endConverter(tQSL_Converter *conv);
const char *tqsl_getErrorString(void);

enum { kCertificateNotFound = 33 };

int main(void) {
    char name[4096];
    if (tqsl_init() != 0) {
        fprintf(stderr, "tqsl_init failed: %s\n", tqsl_getErrorString());
        return 2;
    }
    while (fgets(name, sizeof name, stdin) != NULL) {
        name[strcspn(name, "\r\n")] = '\0';
        tQSL_Converter conv = NULL;
        if (tqsl_beginADIFConverter(&conv, name, NULL, 0, NULL) != 0) {
            printf("rejected %d %s\n", tQSL_Error, tqsl_getErrorString());
            continue;
        }
        tqsl_setConverterAllowDuplicates(conv, 1);
        tqsl_setConverterQTHDetails(conv, 0);
        int answers = 0;
        while (tqsl_getConverterGABBI(conv) != NULL && answers < 16) ++answers;
        const char *error = tqsl_getErrorString();
        if (tQSL_Error == kCertificateNotFound || strstr(error, "Callsign Certificate") != NULL) printf("passed\n");
        else printf("rejected %s\n", error);
        tqsl_endConverter(&conv);
    }
    return 0;
}
