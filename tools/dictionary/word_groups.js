// The hand-chosen parts of the built-in word list: the one-byte words, the words
// held at fixed lines, and small groups of related words kept together.
'use strict';

// Words 1 to 80 (one-byte codewords), grouped by kind, in this order.
const ONE_BYTE_GROUPS = [
    ['articles and demonstratives', ['a', 'an', 'the', 'this', 'that', 'these', 'which', 'not']],
    ['conjunctions', ['and', 'or', 'if', 'then', 'as', 'because', 'but', 'like']],
    ['forms of to be', ['is', 'are', 'was', 'were', 'be', 'been', 'being']],
    [
        'prepositions',
        [
            'for', 'with', 'without', 'of', 'in', 'on', 'to', 'from', 'into', 'at', 'by',
            'through', 'over', 'out', 'about', 'before', 'after',
        ],
    ],
    [
        'auxiliaries',
        [
            'have', 'has', 'had', 'do', 'does', 'did', 'will', 'would', 'can', 'could', 'shall',
            'should', 'may', 'might', 'must',
        ],
    ],
    [
        'pronouns',
        [
            'i', 'you', 'he', 'she', 'it', 'we', 'they', 'me', 'him', 'her', 'them', 'my', 'your',
            'his', 'its', 'our', 'their', 'who',
        ],
    ],
    ['markup', ['lt', 'gt', 'quot', 'amp', 'nbsp', 'id', 'timestamp']],
];

// The first 40 words are fixed by the dictionary's published layout.
const FIXED_START = [
    'a', 'an', 'the', 'this', 'that', 'these', 'which', 'not', 'and', 'or', 'if', 'then', 'as',
    'because', 'but', 'like', 'is', 'are', 'was', 'were', 'be', 'been', 'being', 'for', 'with',
    'without', 'of', 'in', 'on', 'to', 'from', 'into', 'at', 'by', 'through', 'over', 'out',
    'about', 'before', 'after',
];

// Words held at fixed lines of the word list (line 1 is the first word).
const PINNED_LINES = new Map([
    [2139, 'world'],
    [2641, 'beazley'],
    [22229, 'hello'],
    [35710, 'domineering'],
    [35711, 'bioengineering'],
    [43600, 'daly'],
]);

// The one word that must get no number, and the words that must take its three
// hash slots first (each hashes to one of them as its first probe).
const UNNUMBERED_WORD = 'domineering';
const SLOT_TAKERS = ['datum', 'subterfuge', 'olympics'];

// Related words that do not share an ending; each group is kept together within
// its codeword tier, ordered there by frequency like any other group.
const RELATED_GROUPS = [
    ['first', 'second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth', 'ninth',
     'tenth', 'eleventh', 'twelfth', 'hundredth', 'thousandth'],
    ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven',
     'twelve', 'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen',
     'nineteen', 'twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety',
     'hundred', 'thousand', 'million', 'billion', 'trillion'],
    ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'],
    ['january', 'february', 'march', 'april', 'june', 'july', 'august', 'september', 'october',
     'november', 'december'],
    ['spring', 'summer', 'autumn', 'winter'],
    ['white', 'black', 'red', 'green', 'blue', 'yellow', 'brown', 'gray', 'grey', 'orange',
     'purple', 'pink', 'violet'],
    ['north', 'south', 'east', 'west', 'northern', 'southern', 'eastern', 'western'],
    ['mother', 'father', 'brother', 'sister', 'son', 'daughter', 'husband', 'wife', 'uncle',
     'aunt', 'cousin', 'nephew', 'niece', 'grandmother', 'grandfather'],
    ['minute', 'hour', 'day', 'week', 'month', 'year', 'decade', 'century'],
    ['head', 'hand', 'eye', 'face', 'arm', 'leg', 'foot', 'heart', 'mouth', 'nose', 'ear',
     'finger', 'shoulder', 'knee'],
];

// Slurs are left out whatever their frequency.
const LEFT_OUT = ['nigger', 'niggers', 'nigga', 'niggas', 'niggaz', 'faggot', 'faggots', 'kike',
                  'kikes', 'wetback', 'wetbacks'];

module.exports = {
    ONE_BYTE_GROUPS,
    FIXED_START,
    PINNED_LINES,
    UNNUMBERED_WORD,
    SLOT_TAKERS,
    RELATED_GROUPS,
    LEFT_OUT,
};
